// GtkProgressBar: a fraction or pulse bar with optional text. It has no
// constructor of its own: the application sets every field it needs.
#pragma once

#include <string>

#include "draw/xlib.h"
#include "toolkit/style.h"
#include "toolkit/style_manager.h"

namespace torvane {

class GtkProgressBar {
 public:
  // Fields every widget starts with, in this order (see GtkLabel).
  Display* display = nullptr;
  int screen = 0;
  Window window = 0;
  GC gc = nullptr;
  SStyle_Manager* manager = nullptr;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string type_name = "GtkProgressBar";
  std::string text;
  std::string style_name;
  bool visible = true;
  bool sensitive = true;
  bool has_focus = false;

  double fraction = 0.0;   // 0..1
  bool show_text = false;  // text is never drawn in pulse mode
  bool use_text = false;   // show `text` instead of the percentage
  bool pulse_mode = false;
  double pulse_pos = 0.0;  // 0..1: where the pulse block sits
  bool inverted = false;   // the bar grows from the right
  Srgb trough_rgb;
  Srgb bar_rgb;
  Srgb bar_insensitive_rgb;

  // The trough, the bar (or the pulse block) inside a 2-pixel margin, and
  // the centred text.
  void draw();
};

}  // namespace torvane
