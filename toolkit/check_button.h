// GtkCheckButton: a check box with a label, left or right of the box.
#pragma once

#include <functional>
#include <string>

#include "draw/xlib.h"
#include "toolkit/style.h"
#include "toolkit/style_manager.h"

namespace torvane {

class GtkCheckButton {
 public:
  // Fields every widget starts with, in this order (see GtkLabel).
  Display* display = nullptr;
  int screen = 0;
  Window window = 0;
  GC gc = nullptr;
  SStyle_Manager* manager = nullptr;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string type_name = "GtkCheckButton";
  std::string text = "Check me";
  std::string style_name;
  bool visible = true;
  bool sensitive = true;
  bool has_focus = false;

  bool pressed = false;
  bool active = false;
  bool inconsistent = false;  // drawn as a dash; cleared by any change
  int box_position = 0;       // 0: box left of the label; 1: right of it
  Srgb insensitive_rgb{140, 140, 140};
  Srgb box_rgb{255, 255, 255};  // the box's fill
  std::function<void()> clicked;
  std::function<void(bool)> toggled;  // the new state

  GtkCheckButton(Display* display, int screen, Window window, GC gc,
                 SStyle_Manager* manager, int x, int y, int width, int height);

  // Sets the state without a click: nothing when it is already `b`; else
  // clears `inconsistent` and calls `toggled`(b) (never `clicked`).
  void set_active(bool b);

  // As GtkButton: takes a button-1 press on a visible, sensitive box.
  bool on_button_press(int x, int y, int button);

  // As GtkButton, except that a click inverts `active`, clears
  // `inconsistent`, and calls `toggled` with the new state, then `clicked`.
  bool on_button_release(int x, int y, int button);

  // A click as the release of a press makes it: inverts `active`, clears
  // `inconsistent`, calls `toggled` with the new state, then `clicked`.
  void click();

  // Space on the focused, sensitive, visible check button clicks it;
  // other keys are not taken.
  bool on_key(KeySym keysym, const char* text);

  // The box, its mark (tick or dash), the label and the focus outline.
  void draw();
};

}  // namespace torvane
