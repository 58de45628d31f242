// GtkLabel: static or selectable text, optionally wrapped to its width.
#pragma once

#include <string>
#include <vector>

#include "draw/xlib.h"
#include "toolkit/style.h"
#include "toolkit/style_manager.h"

namespace torvane {

class GtkLabel {
 public:
  // Fields every widget starts with, in this order. The rectangle is
  // (x1, y1)-(x2, y2); the application moves a widget by writing it. The gc
  // is the application's and widgets change its foreground, font and line
  // width freely. The manager is not owned.
  Display* display = nullptr;
  int screen = 0;
  Window window = 0;
  GC gc = nullptr;
  SStyle_Manager* manager = nullptr;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string type_name = "GtkLabel";
  std::string text = "Label";
  std::string style_name;  // empty: the manager's current style
  bool visible = true;
  bool sensitive = true;
  bool has_focus = false;

  double xalign = 0.0;
  double yalign = 0.5;
  bool wrap = false;
  bool selectable = false;
  // "&&" shows as "&"; any other "&" is dropped, the character after it
  // stays.
  bool use_underline = true;
  // Selected byte range of `text`, end exclusive; highlighted only on a
  // selectable label of one line.
  int sel_start = -1;
  int sel_end = -1;
  Srgb insensitive_rgb{140, 140, 140};
  Srgb selection_rgb{160, 190, 230};

  GtkLabel(Display* display, int screen, Window window, GC gc,
           SStyle_Manager* manager, int x, int y, int width, int height);

  // The lines to show: `text` with the underline markers processed and,
  // with `wrap`, filled greedily word by word into the width less 3 pixels.
  // Words are never broken; the last line is always present, even empty.
  std::vector<std::string> wrap_lines(const SStyle& style) const;

  // Paints the lines that fit completely, placed by xalign and yalign. Nothing is painted when not visible.
  void draw();
};

}  // namespace torvane
