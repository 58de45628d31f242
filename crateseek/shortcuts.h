// The keyboard shortcuts of the vantor-crateseek window: the one table that
// routes them (CrateseekWindow::take_shortcut) and that --help and the
// manual page list.
#pragma once

#include <span>
#include <string>

#include "toolkit/shortcut.h"

namespace torvane {

enum class CrateseekAction {
  kShown,  // handled by the shell, the window or the focused widget
  kFocusFind,
  kFocusArchive,
  kSearchNow,
  kEscape,
};

inline constexpr Shortcut<CrateseekAction> kCrateseekShortcuts[] = {
    {ControlMask, 'f', "Ctrl+F", "focus Find and select its text",
     CrateseekAction::kFocusFind},
    {ControlMask, 'l', "Ctrl+L", "focus Archive / folder and select its text",
     CrateseekAction::kFocusArchive},
    {0, XK_F5, "F5", "search now", CrateseekAction::kSearchNow},
    {0, XK_Escape, "Esc", "close the open drop-down list",
     CrateseekAction::kEscape},
    {0, 0, "Enter", "search now (on a focused button: press it)",
     CrateseekAction::kShown},
    {0, 0, "Tab, Shift+Tab", "move the focus to the next or previous control",
     CrateseekAction::kShown},
    {0, 0, "Space", "toggle the focused check box or press the focused button",
     CrateseekAction::kShown},
    {0, 0, "Ctrl+A", "select all of the focused field or text",
     CrateseekAction::kShown},
    {0, 0, "Ctrl+C, Ctrl+X", "copy, cut the selection to the clipboard",
     CrateseekAction::kShown},
    {0, 0, "Ctrl+V, Shift+Insert", "paste the clipboard into the field",
     CrateseekAction::kShown},
    {0, 0, "Ctrl+Z, Ctrl+Shift+Z", "undo and redo typing in a field",
     CrateseekAction::kShown},
};

// "Keys in the window:\n" and the table's lines.
inline std::string crateseek_keys_help() {
  return "Keys in the window:\n" +
         shortcut_help(std::span<const Shortcut<CrateseekAction>>(
             kCrateseekShortcuts));
}

}  // namespace torvane
