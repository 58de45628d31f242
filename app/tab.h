// The five tabs of the window, numbered as their buttons are ("1 Find" ...)
// and as --tab takes them.
#pragma once

#include <algorithm>

namespace torvane {

enum class Tab : int {
  kFind = 1,
  kFindReplace = 2,
  kFiles = 3,
  kArchiveFind = 4,
  kArchiveReplace = 5,
};

// The tab numbered n, n clamped to 1..5.
constexpr Tab tab_numbered(int n) { return static_cast<Tab>(std::clamp(n, 1, 5)); }

// The tab's number, 1..5 (for a tab made from any other int, that int).
constexpr int tab_number(Tab t) { return static_cast<int>(t); }

// Tabs 2, 3 and 5 have a Replace pane; tabs 3 and 5 the list of files and
// matches; tabs 4 and 5 search archives.
constexpr bool has_replace_pane(Tab t) {
  return t == Tab::kFindReplace || t == Tab::kFiles ||
         t == Tab::kArchiveReplace;
}
constexpr bool has_list(Tab t) {
  return t == Tab::kFiles || t == Tab::kArchiveReplace;
}
constexpr bool searches_archives(Tab t) {
  return t == Tab::kArchiveFind || t == Tab::kArchiveReplace;
}

}  // namespace torvane
