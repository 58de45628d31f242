// A window's keyboard shortcuts: one table per window, which both routes
// the keys and is printed by --help, so that the two cannot disagree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

#include "draw/xlib.h"
#include "toolkit/key_text.h"

namespace torvane {

// One row. `Action` is the window's own enumeration of what its shortcuts
// do; a row whose action is Action::kShown is only listed in the help (a
// key the focused widget or the shell handles), never routed.
template <typename Action>
struct Shortcut {
  unsigned modifiers;  // exactly these of ShiftMask, ControlMask, Mod1Mask
  KeySym keysym;       // a letter in lower case
  const char* keys;    // as the help shows the key: "Ctrl+F"
  const char* does;    // what it does, as the help says it
  Action action;
};

// The modifiers a shortcut compares: Shift, Control and Alt (Mod1). Caps
// and Num Lock never change what a shortcut does.
constexpr unsigned kShortcutModifiers = ShiftMask | ControlMask | Mod1Mask;

// The keysym as shortcuts compare it: a Latin capital letter in lower case
// (Ctrl+Shift+Z arrives as Z).
constexpr KeySym shortcut_keysym(KeySym k) {
  return k >= 'A' && k <= 'Z' ? k + ('a' - 'A') : k;
}

// The routed row the key matches, or nullptr.
template <typename Action>
const Shortcut<Action>* find_shortcut(std::span<const Shortcut<Action>> table,
                                      const KeyInput& key) {
  const KeySym k = shortcut_keysym(key.keysym);
  const unsigned mods = key.state & kShortcutModifiers;
  for (const Shortcut<Action>& row : table) {
    if (row.action != Action::kShown && row.keysym == k &&
        row.modifiers == mods)
      return &row;
  }
  return nullptr;
}

// The help's lines: "  KEYS  DOES\n" for each row in table order, the
// keys padded to the widest.
template <typename Action>
std::string shortcut_help(std::span<const Shortcut<Action>> table) {
  std::size_t width = 0;
  for (const Shortcut<Action>& row : table)
    width = std::max(width, std::string(row.keys).size());
  std::string out;
  for (const Shortcut<Action>& row : table) {
    std::string keys = row.keys;
    keys.resize(width, ' ');
    out += "  " + keys + "  " + row.does + "\n";
  }
  return out;
}

}  // namespace torvane
