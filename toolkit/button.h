// GtkButton: a push button with a centred caption.
#pragma once

#include <functional>
#include <string>

#include "draw/xlib.h"
#include "toolkit/style.h"
#include "toolkit/style_manager.h"

namespace torvane {

class GtkButton {
 public:
  // Fields every widget starts with, in this order (see GtkLabel).
  Display* display = nullptr;
  int screen = 0;
  Window window = 0;
  GC gc = nullptr;
  SStyle_Manager* manager = nullptr;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string type_name = "GtkButton";
  std::string text = "Button";
  std::string style_name;
  bool visible = true;
  bool sensitive = true;
  bool has_focus = false;

  bool pressed = false;     // armed by a press, disarmed by the next release
  bool is_default = false;  // draws an inner frame
  int response_id = 0;      // when not 0, a click leaves it in last_response
  Srgb insensitive_rgb{140, 140, 140};
  std::function<void()> clicked;
  bool response_pending = false;  // cleared by the application
  int last_response = 0;

  GtkButton(Display* display, int screen, Window window, GC gc,
            SStyle_Manager* manager, int x, int y, int width, int height);

  // Takes a button-1 press on a visible, sensitive button (edges included):
  // sets has_focus and pressed and returns true; false otherwise.
  bool on_button_press(int x, int y, int button);

  // The release of button 1 after a press: disarms the button and returns
  // true. Only a release on a visible button counts as a click, which
  // records response_id (when not 0) and calls `clicked`. Any other release
  // returns false and leaves the button armed.
  bool on_button_release(int x, int y, int button);

  // A click as the release of a press makes it: records response_id (when
  // not 0) and calls `clicked`.
  void click();

  // Space, Return or keypad Enter on the focused, sensitive, visible
  // button clicks it; other keys are not taken.
  bool on_key(KeySym keysym, const char* text);

  // The face in bg (bg_alt while pressed), the default frame, the caption
  // and the focus frame.
  void draw();
};

}  // namespace torvane
