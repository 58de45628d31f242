// The main loop of a window program. Each pass drains the pending X events,
// hands each one to the window, runs the window's timed steps once, redraws
// when something shown changed, and then waits up to 15 ms for the next
// event (or for a descriptor the window watches). The window manager's
// close request ends it.
//
// A window routes its events through a table of (event type, handler)
// rows, kept inside its route function, where the class is complete and
// its private handlers are in reach:
//
//   void route(const XEvent& e) {
//     static constexpr EventRoute<MyWindow> kRoutes[] = {
//         {Expose, &MyWindow::on_expose}, {KeyPress, &MyWindow::on_key}};
//     dispatch_event(*this, kRoutes, e);
//   }
//
// Event types missing from the table are ignored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/xlib.h"

namespace torvane {

// How long the loop waits after each pass, at most, in milliseconds.
constexpr int kLoopSleepMs = 15;

// Waits until the display has input, the descriptor `fd` (when not -1) is
// readable, or `timeout_ms` have passed, whichever comes first. On Windows
// it waits for a message to the calling thread; `fd` is not looked at
// there (a window peeks at its pipes each pass instead).
void wait_for_input(Display* display, int fd, int timeout_ms);

// Milliseconds of the steady (monotonic) clock: the clock the loop passes
// to a window's timed steps.
int64_t steady_ms();

// Asks the window manager to send a WM_DELETE_WINDOW message instead of
// killing the connection when the user closes `window`; returns the atom
// that is_close_request() looks for.
Atom watch_close_request(Display* display, Window window);

// Whether `e` is the window manager's close request: a ClientMessage whose
// first data word is `wm_delete`.
bool is_close_request(const XEvent& e, Atom wm_delete);

// One row of a window's event table.
template <typename W>
struct EventRoute {
  int type;                          // XEvent type: KeyPress, Expose, ...
  void (W::*handle)(const XEvent&);  // called with the event
};

// Calls the handler of the first row of `table` whose type is `e`'s;
// returns false, doing nothing, when there is none.
template <typename W, std::size_t N>
bool dispatch_event(W& w, const EventRoute<W> (&table)[N], const XEvent& e) {
  for (const EventRoute<W>& row : table) {
    if (row.type == e.type) {
      (w.*row.handle)(e);
      return true;
    }
  }
  return false;
}

// Runs `w` on `display` until w.running is false. `W` has:
//   bool running                  cleared (by route) on the close request
//   bool dirty                    set by whatever changes what is shown
//   void route(const XEvent&)     one event
//   void after_events(int64_t)    the timed steps, given steady_ms()
//   void redraw()                 paints the whole window
// and may have
//   int loop_fd()                 a descriptor whose input ends the wait
//                                 between passes, or -1
// Each pass starts with dirty false, routes every pending event, runs
// after_events, and redraws when dirty; the pass that sees the close
// request is finished before the loop ends. Between passes the loop waits
// (wait_for_input) unless events are pending already.
template <typename W>
void run_event_loop(Display* display, W& w) {
  while (w.running) {
    w.dirty = false;
    while (XPending(display) > 0) {
      XEvent e;
      XNextEvent(display, &e);
      w.route(e);
    }
    w.after_events(steady_ms());
    if (w.dirty) w.redraw();
    if (w.running && XPending(display) == 0) {
      int fd = -1;
      if constexpr (requires { w.loop_fd(); }) fd = w.loop_fd();
      wait_for_input(display, fd, kLoopSleepMs);
    }
  }
}

}  // namespace torvane
