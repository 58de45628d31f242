// The keyboard shortcuts of the vantor-crateseek window: the one table that
// routes them (CrateseekWindow::take_shortcut) and that --help and the
// manual page list.
#pragma once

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
    {0, XK_Escape, "Esc",
     "close the open drop-down list; without one, stop the running search, "
     "list, extract or formats",
     CrateseekAction::kEscape},
    {0, 0, "Enter", "search now (on a focused button: press it)",
     CrateseekAction::kShown},
};

}  // namespace torvane
