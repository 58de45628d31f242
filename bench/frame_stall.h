// How long a window leaves the user waiting while a long job runs: a
// feeder on a second X connection sends the window a key press every
// kFeedMs; the window, run by the toolkit's own event loop through
// Measured<W>, notes when it handles each one and when the redraw that
// shows it is on the server. The report gives the longest gap between two
// handled events (a frame stall: nothing is handled meanwhile) and the
// longest time from a key press to its redraw on screen.
//
//     KeyFeeder feeder(window, XK_x);           // starts sending
//     Measured<MyWindow> m(w, meter, [&] { return !w.busy(); });
//     run_event_loop(display, m);               // until the job ends
//     feeder.stop();
//     StallReport r = meter.report();
//
// For the benchmarks only (bench/).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "draw/xlib.h"
#include "toolkit/event_loop.h"

namespace torvane {

// How often the feeder sends a key, in milliseconds.
constexpr int kFeedMs = 10;

struct StallReport {
  int events = 0;                // fed keys handled
  int64_t longest_gap_ms = 0;    // between two handled events
  int64_t longest_key_ms = 0;    // a key press to its redraw on the server
  int64_t median_key_ms = 0;
};

// The times the loop noted. Sent keys carry their send time (steady_ms)
// in their `time` field.
class StallMeter {
 public:
  void handled(const XEvent& e, int64_t now) {
    if (last_ >= 0) longest_gap_ = std::max(longest_gap_, now - last_);
    last_ = now;
    if (e.type == KeyPress && e.xkey.send_event)
      waiting_.push_back(static_cast<int64_t>(e.xkey.time));
  }
  // A redraw is on the server: every key handled before it is shown.
  void shown(int64_t now) {
    for (int64_t sent : waiting_) keys_.push_back(now - sent);
    waiting_.clear();
  }
  StallReport report() const {
    StallReport r;
    r.events = static_cast<int>(keys_.size());
    r.longest_gap_ms = longest_gap_;
    std::vector<int64_t> k = keys_;
    std::sort(k.begin(), k.end());
    if (!k.empty()) {
      r.longest_key_ms = k.back();
      r.median_key_ms = k[k.size() / 2];
    }
    return r;
  }

 private:
  int64_t last_ = -1;
  int64_t longest_gap_ = 0;
  std::vector<int64_t> waiting_;
  std::vector<int64_t> keys_;
};

// Sends `keysym` presses to `window` every kFeedMs from a connection and a
// thread of its own, until stop() or destruction.
class KeyFeeder {
 public:
  KeyFeeder(Window window, KeySym keysym)
      : thread_([this, window, keysym] { feed(window, keysym); }) {}
  ~KeyFeeder() { stop(); }
  KeyFeeder(const KeyFeeder&) = delete;
  KeyFeeder& operator=(const KeyFeeder&) = delete;

  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void feed(Window window, KeySym keysym) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return;
    const KeyCode code = XKeysymToKeycode(d, keysym);
    while (!done_) {
      XEvent e{};
      e.type = KeyPress;
      e.xkey.display = d;
      e.xkey.window = window;
      e.xkey.keycode = code;
      e.xkey.same_screen = True;
      e.xkey.time = static_cast<Time>(steady_ms());
      XSendEvent(d, window, False, KeyPressMask, &e);
      XFlush(d);
      std::this_thread::sleep_for(std::chrono::milliseconds(kFeedMs));
    }
    XCloseDisplay(d);
  }

  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A window as run_event_loop() drives it, with every handled event and
// every redraw noted in `meter`; the loop ends when the window's does or
// `finished` says so.
template <typename W>
struct Measured {
  W& w;
  StallMeter& meter;
  std::function<bool()> finished;
  bool running = true;
  bool dirty = false;

  void route(const XEvent& e) {
    meter.handled(e, steady_ms());
    w.dirty = false;
    w.route(e);
    dirty |= w.dirty;
  }
  void after_events(int64_t now) {
    w.dirty = false;
    w.after_events(now);
    dirty |= w.dirty;
    running = w.running && !finished();
  }
  void redraw() {
    w.redraw();
    XSync(w.display, False);
    meter.shown(steady_ms());
  }
  int loop_fd() {
    if constexpr (requires { w.loop_fd(); }) return w.loop_fd();
    return -1;
  }
};

}  // namespace torvane
