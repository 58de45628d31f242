// The live search's latency as the user sees it: from the change of the
// Find text (t0) to the installed result (t1), with the event loop's own
// rhythm (a pass, then 15 ms of sleep) and the real worker.
//
//     live_scan_bench ROOT PATTERN REGEX RUNS
//
// REGEX is 1 for a regular expression, 0 for a literal. Needs an X server
// ($DISPLAY); bench/live_scan_bench.py runs it beside the console search.
// Prints "runs=N best_ms=B median_ms=M debounce_ms=250", where B and M are
// t1 - t0, and on a second line the status line of the last result.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/window.h"
#include "toolkit/event_loop.h"

using namespace torvane;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: live_scan_bench ROOT PATTERN REGEX RUNS\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("cannot open display\n", stderr);
    return 1;
  }
  StartOptions start;
  start.root = argv[1];
  ShellWindow handles;
  std::string err;
  if (!open_main_window(display, start, handles, err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  TorvaneWindow w(handles, start);
  w.find_rx_check.active = std::string(argv[3]) == "1";
  const int runs = std::max(1, std::atoi(argv[4]));
  std::vector<int64_t> took;
  std::string last_status;
  for (int i = 0; i < runs; ++i) {
    // The text changes: the last signature is forgotten, as after an edit.
    w.find_entry.set_text(argv[2]);
    w.debounce.last_sig.clear();
    const int64_t t0 = steady_ms();
    while (true) {
      w.after_events(steady_ms());
      if (!w.scanning && w.debounce.deadline_ms < 0 &&
          w.status_label.text.rfind("live:", 0) == 0)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(kLoopSleepMs));
    }
    took.push_back(steady_ms() - t0);
    last_status = w.status_label.text;
    w.status_label.text.clear();
  }
  std::sort(took.begin(), took.end());
  std::printf("runs=%d best_ms=%lld median_ms=%lld debounce_ms=%d\n%s\n",
              runs, static_cast<long long>(took.front()),
              static_cast<long long>(took[took.size() / 2]),
              w.debounce.debounce_ms, last_status.c_str());
  return 0;
}
