// The keyboard shortcuts of the torvane window: the one table that routes
// them (TorvaneWindow::take_shortcut) and that --help and the manual page
// list. ACCEPT, Accept All and Undo have none: they write files, so they
// stay one deliberate click.
#pragma once

#include "toolkit/shortcut.h"

namespace torvane {

enum class TorvaneAction {
  kShown,  // handled by the shell or the focused widget; listed only
  kFocusFind,
  kFocusReplace,
  kFocusPath,
  kTab1,
  kTab2,
  kTab3,
  kTab4,
  kTab5,
  kScanNow,
  kEscape,
  kPageUp,
  kPageDown,
  kListStart,
  kListEnd,
};

inline constexpr Shortcut<TorvaneAction> kTorvaneShortcuts[] = {
    {ControlMask, 'f', "Ctrl+F", "focus Find and select its text",
     TorvaneAction::kFocusFind},
    {ControlMask, 'h', "Ctrl+H", "focus Replace and select its text",
     TorvaneAction::kFocusReplace},
    {ControlMask, 'l', "Ctrl+L", "focus Path and select its text",
     TorvaneAction::kFocusPath},
    {Mod1Mask, '1', "Alt+1", "tab 1, Find", TorvaneAction::kTab1},
    {Mod1Mask, '2', "Alt+2", "tab 2, Find/Replace", TorvaneAction::kTab2},
    {Mod1Mask, '3', "Alt+3", "tab 3, Files", TorvaneAction::kTab3},
    {Mod1Mask, '4', "Alt+4", "tab 4, Archive Find", TorvaneAction::kTab4},
    {Mod1Mask, '5', "Alt+5", "tab 5, Archive Find/Replace",
     TorvaneAction::kTab5},
    {0, XK_F5, "F5", "scan now", TorvaneAction::kScanNow},
    {0, XK_Escape, "Esc",
     "close the open drop-down list, else cancel the running scan",
     TorvaneAction::kEscape},
    {0, 0xFF55, "Page Up", "scroll the list up (tabs 3 and 5)",
     TorvaneAction::kPageUp},
    {0, 0xFF56, "Page Down", "scroll the list down (tabs 3 and 5)",
     TorvaneAction::kPageDown},
    {ControlMask, XK_Home, "Ctrl+Home",
     "the list's first rows (tabs 3 and 5), or the preview's start",
     TorvaneAction::kListStart},
    {ControlMask, XK_End, "Ctrl+End",
     "the list's last rows (tabs 3 and 5), or the preview's end",
     TorvaneAction::kListEnd},
    {0, 0, "Enter", "in Find, Replace or Path: scan now",
     TorvaneAction::kShown},
    {0, 0, "Ctrl+C on a list row", "copy the row's path:line",
     TorvaneAction::kShown},
};

}  // namespace torvane
