/*
 * Builds a program's top-level window on the default screen and gives it its title, class, size
 * hints, event mask and close protocol. The window is mapped only after these are set, so that a
 * window manager finds them in place when it first handles the window.
 */
#include "toolkit/shell_window.h"

#include <algorithm>

#include "toolkit/event_loop.h"
#include "toolkit/window_side.h"

namespace torvane {

bool open_shell_window(Display* display, const ShellSpec& spec,
                       ShellWindow& out, std::string& err) {
  out.display = display;
  out.screen = DefaultScreen(display);
  const int w = std::clamp(spec.width, 1, kMaxWindowSide);
  const int h = std::clamp(spec.height, 1, kMaxWindowSide);
  out.window = XCreateSimpleWindow(
      display, RootWindow(display, out.screen), spec.x, spec.y,
      static_cast<unsigned>(w), static_cast<unsigned>(h), 1,
      BlackPixel(display, out.screen), spec.background);
  if (out.window == 0) {
    err = "cannot create the window";
    return false;
  }
  XStoreName(display, out.window, spec.title.c_str());
  // Either name is enough to set the class; the other is then set as an empty string. XClassHint
  // wants writable char pointers, hence the local copies, which need to live only until
  // XSetClassHint returns.
  if (!spec.res_name.empty() || !spec.res_class.empty()) {
    std::string name = spec.res_name, cls = spec.res_class;
    XClassHint hint{name.data(), cls.data()};
    XSetClassHint(display, out.window, &hint);
  }
  set_size_hints(display, out.window, spec);
  XSelectInput(display, out.window, kShellEventMask);
  out.wm_delete = watch_close_request(display, out.window);
  XMapWindow(display, out.window);
  out.gc = DefaultGC(display, out.screen);
  return true;
}

void set_size_hints(Display* display, Window window, const ShellSpec& spec) {
  XSizeHints hints{};
  hints.flags = PPosition | PSize;
  hints.x = spec.x;
  hints.y = spec.y;
  hints.width = std::clamp(spec.width, 1, kMaxWindowSide);
  hints.height = std::clamp(spec.height, 1, kMaxWindowSide);
  // One positive minimum turns the hint on for both sides: 300 by 0 is sent as it stands and
  // limits only the width.
  if (spec.min_width > 0 || spec.min_height > 0) {
    hints.flags |= PMinSize;
    hints.min_width = std::clamp(spec.min_width, 0, kMaxWindowSide);
    hints.min_height = std::clamp(spec.min_height, 0, kMaxWindowSide);
  }
  XSetWMNormalHints(display, window, &hints);
}

}  // namespace torvane
