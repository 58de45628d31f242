// Helpers for the window's GoogleTest programs: a window object on the test
// display, and the X events a user's actions produce. Test code only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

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
  ShellWindow handles_;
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

// A key press of `keysym` with the modifiers `state`, as the server would
// send it: XLookupString turns it back into the key and its text.
inline XEvent key_event(Display* display, KeySym keysym, unsigned state = 0) {
  XEvent e{};
  e.type = KeyPress;
  e.xkey.display = display;
  e.xkey.keycode = XKeysymToKeycode(display, keysym);
  e.xkey.state = state;
  return e;
}

// A left click at (x, y): the press and the release.
inline void click(TorvaneWindow& w, int x, int y) {
  w.route(button_event(ButtonPress, x, y, 1));
  w.route(button_event(ButtonRelease, x, y, 1));
}

// A left click just inside the widget's top-left corner.
template <typename W>
void click(TorvaneWindow& w, const W& widget) {
  click(w, widget.x1 + 3, widget.y1 + 3);
}

// Runs loop passes at the fixed time `now` until the worker's result (an
// accept's or undo's, and then its rescan's) has been collected (a real
// worker: up to 30 s of real time).
inline void collect(TorvaneWindow& w, int64_t now = 0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((w.scanning || w.writing) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    w.after_events(now);
  }
  ASSERT_FALSE(w.scanning || w.writing) << "the worker did not finish";
}

// Runs loop passes at the fixed time `now` until a running accept or undo
// has ended and its outcome is shown (up to 30 s of real time); the rescan
// it starts is left running.
inline void finish_write(TorvaneWindow& w, int64_t now = 0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (w.writing && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    w.after_events(now);
  }
  ASSERT_FALSE(w.writing) << "the write did not finish";
}

}  // namespace torvane::testing
