// GtkComboBoxText: a drop-down list of strings. Closed, it shows the active
// item and a down arrow; open, it paints a list of up to max_rows rows of 20
// pixels directly below itself, on the same window, with a scroll bar at
// its right edge when there are more items than rows. The open list
// scrolls with the wheel and the bar, and a typed letter makes the next
// item starting with it active.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "draw/xlib.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/style.h"
#include "toolkit/style_manager.h"

namespace torvane {

class GtkComboBoxText {
 public:
  // Fields every widget starts with, in this order (see GtkLabel). `text`
  // holds the active item's string.
  Display* display = nullptr;
  int screen = 0;
  Window window = 0;
  GC gc = nullptr;
  SStyle_Manager* manager = nullptr;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string type_name = "GtkComboBoxText";
  std::string text;
  std::string style_name;
  bool visible = true;
  bool sensitive = true;
  bool has_focus = false;

  std::vector<std::string> items;
  int active = -1;  // index of the active item, -1 for none
  bool popup_open = false;
  int hover = -1;        // item under the pointer while open
  int popup_scroll = 0;  // first item shown in the list
  bool pressed = false;  // a press on the body is in progress
  int max_rows = 8;
  int popup_width = 0;  // 0 or less: the widget's width
  Srgb insensitive_rgb{140, 140, 140};
  Srgb popup_rgb{255, 255, 255};
  Srgb highlight_rgb{195, 215, 245};
  Srgb track_rgb{235, 235, 235};
  Srgb thumb_rgb{150, 150, 150};
  ScrollBar bar;  // the open list's, placed when it is drawn or pressed
  std::function<void()> changed;  // the active item changed by choose or a key

  // Starts with "Small", "Medium", "Large", "Extra Large", "Medium" active.
  GtkComboBoxText(Display* display, int screen, Window window, GC gc,
                  SStyle_Manager* manager, int x, int y, int width, int height);

  // Appends an item; it becomes active when nothing is. No callback.
  void append_text(const std::string& s);

  // Makes the first item equal to `s` active; nothing when none matches.
  // No callback.
  void set_active_text(const std::string& s);
  void set_text(const std::string& s) { set_active_text(s); }

  // Selects item i as the user does: closes the list and calls `changed`
  // when the active item changes. Out-of-range indices do nothing.
  void choose(int i);

  // Down and Up step through the items, Return, keypad Enter and space
  // toggle the list (opening it scrolled to the active item), Escape closes
  // it. In the open list a typed character makes the next item after the
  // active one that starts with it (ignoring ASCII case) active, and
  // scrolls to it; the list stays open.
  bool on_key(KeySym keysym, const char* text);

  // Button 1 on a visible, sensitive combo: a press on the open list
  // chooses the row, a press on the body toggles the list; any other press
  // closes the list and is not taken.
  bool on_button_press(int x, int y, int button);
  bool on_button_release(int x, int y, int button);

  // Tracks the row under the pointer while the list is open; true when the
  // hovered row changed.
  bool on_motion(int x, int y);

  // The face, the active item, the separator and arrow, the focus frame and
  // the open list.
  void draw();

 private:
  int popup_w() const { return popup_width > 0 ? popup_width : x2 - x1; }
  int popup_rows() const;
  bool in_popup(int x, int y) const;
  int row_at(int y) const { return (y - (y2 + 2)) / 20 + popup_scroll; }
  // The open list's scroll range, with `bar` placed at its right edge.
  ScrollRange scroll_range();
  // Scrolls the list so that item i is shown.
  void scroll_to(int i);
  void open_list();
  int count() const { return static_cast<int>(items.size()); }
};

}  // namespace torvane
