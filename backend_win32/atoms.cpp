// Atoms: names interned on demand, numbered from 100; there are no
// predefined atoms.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "backend_win32/state.h"

using namespace vtx;

namespace {

// Interns names both ways: XInternAtom fills the two maps together under the lock, and
// XGetAtomName reads the reverse one. Entries are not removed here, so an atom keeps its name and
// number for the life of the process.
std::map<std::string, Atom> g_atoms;
std::map<Atom, std::string> g_atom_names;
Atom g_next_atom = 100;

}  // namespace

extern "C" {

Atom XInternAtom(Display*, const char* name, Bool only_if_exists) {
  Lock lock(mu());
  // A null name shares the atom of the empty string.
  const std::string key = name != nullptr ? name : "";
  auto it = g_atoms.find(key);
  if (it != g_atoms.end()) return it->second;
  if (only_if_exists) return 0;
  const Atom atom = g_next_atom++;
  g_atoms.emplace(key, atom);
  g_atom_names.emplace(atom, key);
  return atom;
}

char* XGetAtomName(Display*, Atom atom) {
  Lock lock(mu());
  auto it = g_atom_names.find(atom);
  if (it == g_atom_names.end()) return nullptr;
  // The caller owns this copy and releases it with XFree.
  char* copy = static_cast<char*>(std::malloc(it->second.size() + 1));
  if (copy != nullptr) {
    std::memcpy(copy, it->second.c_str(), it->second.size() + 1);
  }
  return copy;
}

}  // extern "C"
