// Where every widget of the main window goes for one window size and tab,
// and how a status or description text is cut to fit its label.
#pragma once

#include "app/tab.h"

#include <string>
#include <string_view>

namespace torvane {

// A widget's place: left, top, width and height in pixels. Widths and
// heights may come out zero or negative for very small windows.
struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;

  bool operator==(const Rect&) const = default;
};

// Every widget rectangle of the main window. Rectangles that do not apply
// to the tab stay all zero, except `repl_pane` and `list`, which keep their
// x and y with zero size.
struct Layout {
  int w = 0;    // window width it was computed for
  int h = 0;    // window height
  Tab tab = Tab::kFind;  // any value of the underlying int is accepted
  bool split_side = false;  // Find and Replace panes side by side
  bool show_desc = false;   // the description row is shown

  Rect title, gpu, live, cancel;
  Rect desc;
  Rect path_label, path, recursive, hidden;
  Rect lang_label, lang, construct_label, construct, use_construct;
  Rect tabs[5];
  Rect find_pane, repl_pane;
  Rect find_label, repl_label;
  Rect find_rx, find, match_case, whole_word, find_now;
  Rect repl_rx, repl, preview_now, accept_sel, accept;
  Rect tools[7];
  Rect list_label, list, up, down, preview_label, preview;
  Rect status;
};


// Lays out the window of width `w` and height `h` showing tab `tab`, from
// fixed pixel constants and a few proportions, in integer arithmetic with
// every division truncating toward zero. Pure; any ints are accepted (a
// value beyond the range of int is clamped to it).
//
// Windows narrower than 900 get 14-pixel margins, others 20; windows at
// least 700 high get the taller rows; the description row is shown from a
// height of 650. Tabs 2, 3 and 5 have a Replace pane, beside the Find pane
// from a width of 800 and below it otherwise. Tabs 3 and 5 have a list of
// files and matches, beside the preview from a width of 700 and above it
// otherwise.
Layout compute_layout(int w, int h, Tab tab);

// Cuts `text` to fit `px` pixels at 7 pixels per character (the window's
// fixed font; an invalid UTF-8 byte is one character, as it is drawn).
// Above 14 pixels a text of up to px / 7 characters is returned whole; a
// longer one keeps its first px / 7 - 3 characters (px / 7 when that is 3
// or less) followed by "...". At 14 pixels or less (zero and negative
// included) a text of up to 2 characters is returned whole and a longer
// one becomes its first 2 characters and "...". A character is never cut.
std::string trunc_px(std::string_view text, int px);

}  // namespace torvane
