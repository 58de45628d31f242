// Selections and window properties over the Windows clipboard (see xlib.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "backend_win32/state.h"
#include "sys/win32_text.h"

using namespace vtx;

namespace {

// Bridges X selections and the Windows clipboard, and keeps window properties in a map keyed by
// window and atom. Taking CLIPBOARD queues a SelectionRequest that makes the owner its own
// requestor; when the owner answers through XChangeProperty on VTX_CLIPBOARD, the text goes to
// Windows instead of into the map. A paste runs the other way: XConvertSelection asks an owner in
// this process, or else reads the Windows clipboard, stores the text as a property and queues a
// SelectionNotify. The maps and the flag are shared by these calls, which take the recursive
// mutex.
struct Property {
  Atom type = 0;
  int format = 8;
  std::string bytes;
};

// The properties of this process's windows, and the owners of the
// selections it holds (CLIPBOARD until another program takes it).
std::map<std::pair<Window, Atom>, Property> g_properties;
// An entry means a window of this process holds the selection; it goes when the owner is set to
// None or the clipboard is taken over.
std::map<Atom, Window> g_owners;
// Set while this process empties the clipboard itself, so that the
// WM_DESTROYCLIPBOARD that follows is not taken for another owner.
bool g_emptying = false;

// False as the last argument creates the atom if it does not exist yet, so comparisons have a
// value to work with.
Atom atom(const char* name) { return XInternAtom(g_display, name, False); }

HWND hwnd_of(Window w) {
  DrawableImpl* d = find_drawable(w);
  return d != nullptr && d->is_window ? d->hwnd : nullptr;
}

// Puts `utf8` on the Windows clipboard as CF_UNICODETEXT, owned by `owner`.
void export_text(Window owner, const std::string& utf8) {
  const HWND hwnd = hwnd_of(owner);
  // The clipboard needs a real window as owner: after EmptyClipboard under a null owner,
  // SetClipboardData fails. If another program has the clipboard open, the text is not exported.
  if (hwnd == nullptr || !OpenClipboard(hwnd)) return;
  // EmptyClipboard sends WM_DESTROYCLIPBOARD to the previous owner before it returns. When that is
  // a window of this process, the flag keeps clipboard_destroyed from dropping the ownership just
  // taken.
  g_emptying = true;
  EmptyClipboard();
  g_emptying = false;
  const std::wstring wide = torvane::widen(utf8);
  // Counts the terminating NUL that CF_UNICODETEXT requires: "abc" takes (3 + 1) * 2 = 8 bytes.
  const std::size_t size = (wide.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size)) {
    if (void* p = GlobalLock(mem)) {
      std::memcpy(p, wide.c_str(), size);
      GlobalUnlock(mem);
    }
    // On success the system owns the memory and it must not be freed here; only a refused block is
    // still ours.
    if (SetClipboardData(CF_UNICODETEXT, mem) == nullptr) GlobalFree(mem);
  }
  CloseClipboard();
}

// The text on the Windows clipboard, up to its first NUL; false when it
// holds none.
bool import_text(HWND hwnd, std::string& out) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(hwnd))
    return false;
  bool ok = false;
  if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(mem))) {
      // The length is bounded by the size of the block, so text without a NUL is not read past its
      // end. The copy is made before CloseClipboard, since the handle belongs to the clipboard and
      // may go away afterwards; for the same reason it is unlocked but not freed.
      out = torvane::narrow(
          std::wstring_view(p, wcsnlen(p, GlobalSize(mem) / sizeof(wchar_t))));
      ok = true;
      GlobalUnlock(mem);
    }
  }
  CloseClipboard();
  return ok;
}

}  // namespace

namespace vtx {

// Drops the CLIPBOARD entry and tells its former owner. Does nothing while export_text empties the
// clipboard, or when no window here holds the selection.
void clipboard_destroyed() {
  Lock lock(mu());
  if (g_emptying) return;
  const Atom clipboard = atom("CLIPBOARD");
  auto it = g_owners.find(clipboard);
  if (it == g_owners.end()) return;
  XEvent ev{};
  ev.xselectionclear.type = SelectionClear;
  ev.xselectionclear.window = it->second;
  ev.xselectionclear.selection = clipboard;
  // The event has already copied the window from this entry; the iterator is invalid from here on.
  g_owners.erase(it);
  enqueue(ev);
}

}  // namespace vtx

extern "C" {

// Records the owner, replacing an earlier one without queueing a SelectionClear for it. Only
// CLIPBOARD reaches Windows; other selections, such as PRIMARY, stay within this process.
int XSetSelectionOwner(Display*, Atom selection, Window owner, Time time) {
  Lock lock(mu());
  if (owner == None) {
    g_owners.erase(selection);
    return 1;
  }
  g_owners[selection] = owner;
  if (selection == atom("CLIPBOARD")) {
    // The owner's answer to this request is what the clipboard gets.
    XEvent ev{};
    ev.xselectionrequest.type = SelectionRequest;
    ev.xselectionrequest.owner = owner;
    ev.xselectionrequest.requestor = owner;
    ev.xselectionrequest.selection = selection;
    ev.xselectionrequest.target = atom("UTF8_STRING");
    ev.xselectionrequest.property = atom("VTX_CLIPBOARD");
    ev.xselectionrequest.time = time;
    enqueue(ev);
  }
  return 1;
}

Window XGetSelectionOwner(Display*, Atom selection) {
  Lock lock(mu());
  auto it = g_owners.find(selection);
  if (it != g_owners.end()) return it->second;
  // Another program's text stands for an owner: the root window.
  if (selection == atom("CLIPBOARD") &&
      IsClipboardFormatAvailable(CF_UNICODETEXT))
    return 1;
  return None;
}

// Always queues one event: a SelectionRequest to an owner in this process, or a SelectionNotify
// straight to the requestor.
int XConvertSelection(Display*, Atom selection, Atom target, Atom property,
                      Window requestor, Time time) {
  Lock lock(mu());
  auto it = g_owners.find(selection);
  if (it != g_owners.end()) {
    // Held in this process: its owner answers.
    XEvent ev{};
    ev.xselectionrequest.type = SelectionRequest;
    ev.xselectionrequest.owner = it->second;
    ev.xselectionrequest.requestor = requestor;
    ev.xselectionrequest.selection = selection;
    ev.xselectionrequest.target = target;
    ev.xselectionrequest.property = property;
    ev.xselectionrequest.time = time;
    enqueue(ev);
    return 1;
  }
  XEvent ev{};
  ev.xselection.type = SelectionNotify;
  ev.xselection.requestor = requestor;
  ev.xselection.selection = selection;
  ev.xselection.target = target;
  // None tells the requestor that the conversion failed. It stays so for other selections, other
  // targets, or a clipboard without text.
  ev.xselection.property = None;
  ev.xselection.time = time;
  std::string text;
  if (selection == atom("CLIPBOARD") &&
      (target == atom("UTF8_STRING") || target == atom("TEXT")) &&
      import_text(hwnd_of(requestor), text)) {
    g_properties[{requestor, property}] = {atom("UTF8_STRING"), 8,
                                           std::move(text)};
    ev.xselection.property = property;
  }
  enqueue(ev);
  return 1;
}

int XChangeProperty(Display*, Window w, Atom property, Atom type, int format,
                    int mode, const unsigned char* data, int nelements) {
  Lock lock(mu());
  // Format 32 data is an array of long in Xlib, whatever the size of long, so three elements take
  // 3 * sizeof(long) bytes.
  const std::size_t unit = format == 32 ? sizeof(long) : format == 16 ? 2 : 1;
  const std::string bytes(reinterpret_cast<const char*>(data),
                          data != nullptr ? unit * static_cast<std::size_t>(
                                                       std::max(nelements, 0))
                                          : 0);
  // The answer to the request queued by XSetSelectionOwner. It is never stored as a property, and
  // is dropped if the window has lost CLIPBOARD in the meantime.
  if (property == atom("VTX_CLIPBOARD")) {
    auto it = g_owners.find(atom("CLIPBOARD"));
    if (it != g_owners.end() && it->second == w) export_text(w, bytes);
    return 1;
  }
  Property& p = g_properties[{w, property}];
  // A change of type replaces the value even in append mode, as bytes of two types cannot share
  // one property.
  if (mode == PropModeReplace || p.type != type) {
    p = {type, format, bytes};
  } else {
    p.bytes += bytes;  // PropModeAppend (and Prepend, taken as it)
  }
  return 1;
}

// Returns a malloc'd copy of part of a property, which the caller must free. The requested type is
// ignored, and a missing property gives Success with type None and a null pointer.
int XGetWindowProperty(Display*, Window w, Atom property, long long_offset,
                       long long_length, Bool del, Atom, Atom* actual_type,
                       int* actual_format, unsigned long* nitems,
                       unsigned long* bytes_after, unsigned char** prop) {
  Lock lock(mu());
  *actual_type = None;
  *actual_format = 0;
  *nitems = 0;
  *bytes_after = 0;
  *prop = nullptr;
  auto it = g_properties.find({w, property});
  if (it == g_properties.end()) return Success;
  const Property& p = it->second;
  const std::size_t unit = p.format == 32 ? sizeof(long) : p.format / 8;
  // Offset and length count 4-byte units whatever the format. For 10 bytes with offset 1 and
  // length 1, the copy starts at byte 4, takes 4 bytes and leaves 2 in bytes_after. An offset past
  // the end gives an empty copy.
  const std::size_t start =
      std::min(p.bytes.size(), 4 * static_cast<std::size_t>(
                                       std::max(long_offset, 0L)));
  const std::size_t n =
      std::min(p.bytes.size() - start,
               4 * static_cast<std::size_t>(std::max(long_length, 0L)));
  // The extra byte holds a NUL, so text can be used as a C string, and an empty value still gets a
  // real buffer.
  auto* copy = static_cast<unsigned char*>(std::malloc(n + 1));
  if (copy == nullptr) return 1;
  std::memcpy(copy, p.bytes.data() + start, n);
  copy[n] = 0;
  *prop = copy;
  *actual_type = p.type;
  *actual_format = p.format;
  *nitems = n / unit;
  *bytes_after = p.bytes.size() - start - n;
  // Erased only once the read has reached the end, so a reader taking the value in pieces does not
  // lose the rest. This must come last, as it invalidates p.
  if (del && *bytes_after == 0) g_properties.erase(it);
  return Success;
}

int XDeleteProperty(Display*, Window w, Atom property) {
  Lock lock(mu());
  g_properties.erase({w, property});
  return 1;
}

}  // extern "C"
