// The vantor-crateseek window while a long search runs: the longest gap
// between two events it handles and the longest time from a key press to
// its redraw on screen (bench/frame_stall.h), with a key fed every 10 ms
// from the search's start to its end.
//
//     vantor_stall_bench DIR PATTERN
//
// Searches DIR for PATTERN with the real core (python3 on PATH). Needs an
// X server ($DISPLAY); bench/vantor_stall_bench.py makes a folder of
// archives that takes about ten seconds and runs this under a private one.
// Prints "search_ms=S keys=N longest_gap_ms=G longest_key_ms=K
// median_key_ms=M" and, on a second line, the bar's last text.

#include <cstdio>
#include <string>

#include "bench/frame_stall.h"
#include "crateseek/window.h"
#include "toolkit/event_loop.h"

using namespace torvane;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vantor_stall_bench DIR PATTERN\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open display\n");
    return 1;
  }
  WindowSettings s;
  s.archive = argv[1];
  s.pattern = argv[2];
  ShellWindow shell;
  std::string err;
  if (!open_main_window(display, s, shell, err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  int status = 0;
  {
    CrateseekWindow w(shell, s);
    w.start();
    XSync(display, False);
    StallMeter meter;
    const int64_t start = steady_ms();
    w.run_action("search");
    {
      KeyFeeder feeder(shell.window, XK_x);
      Measured<CrateseekWindow> m{w, meter, [&] { return !w.busy(); }};
      run_event_loop(display, m);
    }
    const int64_t took = steady_ms() - start;
    const StallReport r = meter.report();
    std::printf(
        "search_ms=%lld keys=%d longest_gap_ms=%lld longest_key_ms=%lld "
        "median_key_ms=%lld\n%s\n",
        static_cast<long long>(took), r.events,
        static_cast<long long>(r.longest_gap_ms),
        static_cast<long long>(r.longest_key_ms),
        static_cast<long long>(r.median_key_ms), w.progress.text.c_str());
    status = w.progress.text.find("complete") == std::string::npos;
  }
  XCloseDisplay(display);
  return status;
}
