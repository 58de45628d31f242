// A window's keyboard shortcuts: one table per window, which both routes
// the keys and is printed by --help, so that the two cannot disagree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <iterator>
#include <string>
#include <vector>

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

// The keys that the shell and the widgets take alike in every window,
// listed by the help after the window's own.
struct KeyHelp {
  const char* keys;
  const char* does;
};
inline constexpr KeyHelp kWidgetKeys[] = {
    {"Tab, Shift+Tab", "move the focus to the next or previous control"},
    {"Space", "toggle the focused check box or press the focused button"},
    {"Ctrl+A", "select all of the focused field or text"},
    {"Ctrl+C, Ctrl+X", "copy, cut the selection to the clipboard"},
    {"Ctrl+V, Shift+Insert", "paste the clipboard into the field"},
    {"Ctrl+Z, Ctrl+Shift+Z", "undo and redo typing in a field"},
};

// The help's lines: "  KEYS  DOES\n" for each row in table order, then for
// each of kWidgetKeys, the keys padded to the widest.
template <typename Action>
std::string shortcut_help(std::span<const Shortcut<Action>> table) {
  std::vector<KeyHelp> rows;
  for (const Shortcut<Action>& row : table) rows.push_back({row.keys, row.does});
  rows.insert(rows.end(), std::begin(kWidgetKeys), std::end(kWidgetKeys));
  std::size_t width = 0;
  for (const KeyHelp& row : rows)
    width = std::max(width, std::string(row.keys).size());
  std::string out;
  for (const KeyHelp& row : rows) {
    std::string keys = row.keys;
    keys.resize(width, ' ');
    out += "  " + keys + "  " + row.does + "\n";
  }
  return out;
}

// What --help prints of a window's keys: "Keys in the window:\n" and the
// lines of shortcut_help.
template <typename Action, std::size_t N>
std::string keys_help(const Shortcut<Action> (&table)[N]) {
  return "Keys in the window:\n" +
         shortcut_help(std::span<const Shortcut<Action>>(table));
}

}  // namespace torvane
