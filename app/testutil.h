// Helpers for the window's GoogleTest programs: a window object on the test
// display, and the X events a user's actions produce. Test code only.
#pragma once

#include <memory>
#include <string>

#include "app/window.h"
#include "draw/testutil.h"

namespace torvane::testing {

// A TorvaneWindow on its own top-level window of the test display, which is
// destroyed with it (the worker is joined first).
class TestWindow {
 public:
  explicit TestWindow(const StartOptions& start) {
    std::string err;
    if (!open_main_window(test_display(), start, handles_, err)) {
      ADD_FAILURE() << err;
      return;
    }
    window_ = std::make_unique<TorvaneWindow>(handles_, start);
  }
  ~TestWindow() {
    window_.reset();
    if (handles_.window != 0) XDestroyWindow(handles_.display, handles_.window);
    XSync(handles_.display, True);  // drop what the window was sent
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  TorvaneWindow& window() { return *window_; }
  Display* display() const { return handles_.display; }

 private:
  WindowHandles handles_;
  std::unique_ptr<TorvaneWindow> window_;
};

inline XEvent button_event(int type, int x, int y, unsigned button) {
  XEvent e{};
  e.type = type;
  e.xbutton.x = x;
  e.xbutton.y = y;
  e.xbutton.button = button;
  return e;
}

inline XEvent motion_event(int x, int y) {
  XEvent e{};
  e.type = MotionNotify;
  e.xmotion.x = x;
  e.xmotion.y = y;
  return e;
}

inline XEvent configure_event(int width, int height) {
  XEvent e{};
  e.type = ConfigureNotify;
  e.xconfigure.width = width;
  e.xconfigure.height = height;
  return e;
}

// A key press of `keysym` without modifiers, as the server would send it:
// XLookupString turns it back into the key and its text.
inline XEvent key_event(Display* display, KeySym keysym) {
  XEvent e{};
  e.type = KeyPress;
  e.xkey.display = display;
  e.xkey.keycode = XKeysymToKeycode(display, keysym);
  e.xkey.state = 0;
  return e;
}

}  // namespace torvane::testing
