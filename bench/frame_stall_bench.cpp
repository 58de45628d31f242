// How long the torvane window goes without handling an event while a long
// job runs, and how long a typed key takes to show. The window runs in the
// toolkit's event loop; a second X connection sends it a pointer motion
// every 5 ms and, every 400 ms, a key that lands in the focused field, and
// reads the field's pixels back until the key shows.
//
//     frame_stall_bench JOB ROOT SECONDS
//
// JOB is one of
//   slow     tab 1, Find (\w+\s?)+= over ROOT: every line with a "=" after
//            a run of words backtracks to the matcher's limit; the keys go
//            to Find, so every key overtakes the running scan
//   scan     tab 1, Find "line two" over ROOT (a tree of many files); the
//            keys go to Find as well
//   accept   tab 5, Find "line two", Replace "LINE TWO" over ROOT (a folder
//            of archives): once the scan is in, ACCEPT; the keys go to
//            Replace, which the write does not wait for
// Needs an X server ($DISPLAY); bench/frame_stall_bench.py runs every job.
// Prints one line: "job=J max_gap_ms=G p99_gap_ms=P key_ms_max=K
// key_ms_median=M keys=N first_results_ms=F", where a gap is the time
// between two events handled one after the other (the loop's own 15 ms
// sleep included), a key's time runs from its sending to the first read of
// the field that differs, and F is the time from the start of the first
// scan to the first groups shown (-1 when none were), then the status line
// at the end.
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/window.h"
#include "toolkit/event_loop.h"

using namespace torvane;

namespace {

int64_t now_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch())
      .count();
}

// The window in the event loop, with the time of every handled event.
struct Probe {
  Probe(TorvaneWindow& window, int64_t end) : w(window), end_us(end) {}
  TorvaneWindow& w;
  int64_t end_us;
  bool running = true;
  bool dirty = false;
  std::vector<int64_t> handled;
  int64_t started_us = 0;
  int64_t first_groups_us = -1;
  std::function<void()> on_pass;

  bool measuring = true;  // handled events count while this holds
  void route(const XEvent& e) {
    if (measuring) handled.push_back(now_us());
    w.dirty = false;
    w.route(e);
    dirty = dirty || w.dirty;
  }
  int64_t longest_after_us = 0, longest_redraw_us = 0;
  void after_events(int64_t ms) {
    w.dirty = false;
    const int64_t t = now_us();
    w.after_events(ms);
    longest_after_us = std::max(longest_after_us, now_us() - t);
    dirty = dirty || w.dirty;
    if (first_groups_us < 0 && !w.groups.empty())
      first_groups_us = now_us() - started_us;
    if (on_pass) on_pass();
    running = w.running && now_us() < end_us;
  }
  void redraw() {
    const int64_t t = now_us();
    w.redraw();
    longest_redraw_us = std::max(longest_redraw_us, now_us() - t);
  }
};

// The pixels of `r` of `window`, as the X server has them.
std::vector<char> pixels(Display* d, Window window, const Rect& r) {
  XImage* img = XGetImage(d, window, r.x, r.y, static_cast<unsigned>(r.w),
                          static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
  if (img == nullptr) return {};
  std::vector<char> out(img->data,
                        img->data + static_cast<size_t>(img->bytes_per_line) *
                                        static_cast<size_t>(img->height));
  XDestroyImage(img);
  return out;
}

// Sends a pointer motion to `window` every 5 ms from a connection of its
// own until `stop`.
void move(Window window, const std::atomic<bool>& stop) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return;
  for (int x = 0; !stop.load(); ++x) {
    XEvent m{};
    m.xmotion.type = MotionNotify;
    m.xmotion.window = window;
    m.xmotion.x = 300 + x % 50;
    m.xmotion.y = 600;
    XSendEvent(d, window, False, 0, &m);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XCloseDisplay(d);
}

// Sends a key to `window` every 400 ms, while `on`, from a connection of
// its own until `stop`, and keeps each key's time to show in `field`.
void type(Window window, Rect field, const std::atomic<bool>& on,
          const std::atomic<bool>& stop, std::vector<double>& key_ms) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return;
  const char* keys = "abcdefgh";
  int next_key = 0;
  int64_t next_key_at = now_us() + 400'000;
  while (!stop.load()) {
    if (on.load() && now_us() >= next_key_at) {
      const std::vector<char> before = pixels(d, window, field);
      XEvent k{};
      k.xkey.type = KeyPress;
      k.xkey.window = window;
      k.xkey.display = d;
      k.xkey.same_screen = True;
      k.xkey.keycode = XKeysymToKeycode(
          d, XStringToKeysym(std::string(1, keys[next_key++ % 8]).c_str()));
      const int64_t sent = now_us();
      XSendEvent(d, window, False, 0, &k);
      k.xkey.type = KeyRelease;
      XSendEvent(d, window, False, 0, &k);
      XFlush(d);
      while (pixels(d, window, field) == before && !stop.load() &&
             now_us() - sent < 5'000'000)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      key_ms.push_back((now_us() - sent) / 1000.0);
      next_key_at = now_us() + 400'000;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XCloseDisplay(d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: frame_stall_bench slow|scan|accept ROOT SECONDS\n",
               stderr);
    return 2;
  }
  const std::string job = argv[1];
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("cannot open display\n", stderr);
    return 1;
  }
  StartOptions start;
  start.root = argv[2];
  start.tab = Tab{job == "accept" ? 5 : 1};
  start.win_x = 0;
  start.win_y = 0;
  ShellWindow handles;
  std::string err;
  if (!open_main_window(display, start, handles, err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  TorvaneWindow w(handles, start);
  w.redraw();
  XSync(display, False);
  GtkEntry& typed_into = job == "accept" ? w.repl_entry : w.find_entry;
  const Rect field = job == "accept" ? w.layout.repl : w.layout.find;
  if (job == "slow") {
    w.find_entry.set_text("(\\w+\\s?)+=");
  } else {
    w.find_entry.set_text("line two");
    w.repl_entry.set_text("LINE TWO");
  }
  w.find_entry.has_focus = &typed_into == &w.find_entry;
  w.repl_entry.has_focus = &typed_into == &w.repl_entry;
  w.find_entry.cursor = static_cast<int>(w.find_entry.text.size());
  w.repl_entry.cursor = static_cast<int>(w.repl_entry.text.size());
  w.start_scan();

  Probe probe(w, now_us() + static_cast<int64_t>(std::atof(argv[3]) * 1e6));
  probe.started_us = now_us();
  // The accept job counts from ACCEPT, once the scan's result is in, to
  // the end of the write; keys are typed meanwhile only.
  std::atomic<bool> typing{job != "accept"};
  std::atomic<bool> stop{false};
  bool accepted = false;
  if (job == "accept") {
    probe.measuring = false;
    probe.on_pass = [&] {
      if (!accepted && !w.scanning && w.preview_is_current()) {
        accepted = true;
        w.accept(false);
        probe.measuring = typing = true;
      } else if (accepted && !w.writing) {
        probe.measuring = typing = false;
        probe.end_us = 0;
      }
    };
  }
  std::vector<double> key_ms;
  std::thread mover(move, handles.window, std::cref(stop));
  std::thread typist(type, handles.window, field, std::cref(typing),
                     std::cref(stop), std::ref(key_ms));
  run_event_loop(display, probe);
  stop = true;
  mover.join();
  typist.join();

  std::vector<int64_t> gaps;
  for (size_t i = 1; i < probe.handled.size(); ++i)
    gaps.push_back(probe.handled[i] - probe.handled[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  std::sort(key_ms.begin(), key_ms.end());
  auto at = [](const auto& v, double q) {
    return v.empty() ? 0.0 : static_cast<double>(v[static_cast<size_t>(q * (v.size() - 1))]);
  };
  std::printf(
      "job=%s max_gap_ms=%.1f p99_gap_ms=%.1f key_ms_max=%.1f "
      "key_ms_median=%.1f keys=%zu first_results_ms=%.1f "
      "longest_pass_ms=%.1f longest_redraw_ms=%.1f\n%s\n",
      job.c_str(), at(gaps, 1.0) / 1000, at(gaps, 0.99) / 1000,
      at(key_ms, 1.0), at(key_ms, 0.5), key_ms.size(),
      probe.first_groups_us < 0 ? -1.0 : probe.first_groups_us / 1000.0,
      probe.longest_after_us / 1000.0, probe.longest_redraw_us / 1000.0,
      w.status_label.text.c_str());
  const bool stopped = w.stop_work();
  std::fflush(stdout);
  if (!stopped) std::_Exit(0);
  return 0;
}
