// GtkScrollbar: a vertical scroll bar standing on its own, for a list that
// its owner lays out (the owner keeps the lines; the bar shows and changes
// which come first). The thumb is dragged, a press on the track pages, and
// the wheel over the bar moves three lines a notch; each change calls
// `scrolled` with the new first line.
#pragma once

#include <functional>
#include <string>

#include "draw/xlib.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/style.h"
#include "toolkit/style_manager.h"

namespace torvane {

class GtkScrollbar {
 public:
  // Fields every widget starts with, in this order (see GtkLabel).
  Display* display = nullptr;
  int screen = 0;
  Window window = 0;
  GC gc = nullptr;
  SStyle_Manager* manager = nullptr;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string type_name = "GtkScrollbar";
  std::string text;
  std::string style_name;
  bool visible = true;
  bool sensitive = true;
  bool has_focus = false;

  ScrollRange range;  // set by the owner before each draw and press
  ScrollBar bar;      // the track: the widget's rectangle
  Srgb track_rgb{235, 235, 235};
  Srgb thumb_rgb{150, 150, 150};
  std::function<void(int)> scrolled;  // the new first line

  GtkScrollbar(Display* display, int screen, Window window, GC gc,
               SStyle_Manager* manager, int x, int y, int width, int height);

  // Button 1 on the visible bar pages or starts a drag; the wheel scrolls.
  // Not taken when there is nothing to scroll.
  bool on_button_press(int x, int y, int button);
  bool on_motion(int x, int y);
  bool on_button_release(int x, int y, int button);
  // The track and thumb while there is something to scroll.
  void draw();

 private:
  bool move_to(int first);
};

}  // namespace torvane
