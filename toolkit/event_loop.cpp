/*
 * Reads the loop's clock and sets up the close request: the atom that watch_close_request returns
 * is the one is_close_request must be given.
 */
#include "toolkit/event_loop.h"

#include <chrono>

namespace torvane {

int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch())
      .count();
}

Atom watch_close_request(Display* display, Window window) {
  Atom wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
  // This replaces the window's whole protocol list.
  XSetWMProtocols(display, window, &wm_delete, 1);
  return wm_delete;
}

bool is_close_request(const XEvent& e, Atom wm_delete) {
  return e.type == ClientMessage &&
         static_cast<Atom>(e.xclient.data.l[0]) == wm_delete;
}

}  // namespace torvane
