// The vantor-crateseek window's costs that grow with the core's output:
// one full redraw with the welcome text and with the most output the view
// keeps (4 MiB of 100-byte lines), and taking 6 MiB of output through the
// cap that keeps those 4 MiB.
//
//     python3 -I tests/toolkit/with_xvfb.py build/bench/vantor_bench
//
// Needs an X server ($DISPLAY); with_xvfb.py starts a private one. Each
// redraw iteration waits for the server (XSync), so its time is that of
// one redraw as the user sees it.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "crateseek/output_cap.h"
#include "crateseek/window.h"
#include "draw/xlib.h"

namespace {

using namespace torvane;

struct Open {
  Display* display = nullptr;
  Window window = 0;
  std::unique_ptr<CrateseekWindow> w;

  Open() {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    WindowSettings s;
    s.width = 1200;
    s.height = 900;
    ShellWindow shell;
    std::string err;
    if (!open_main_window(display, s, shell, err)) return;
    window = shell.window;
    w = std::make_unique<CrateseekWindow>(shell, s);
  }
};

std::string lines(std::size_t bytes) {
  const std::string line = std::string(99, 'x') + "\n";
  std::string out;
  out.reserve(bytes);
  while (out.size() + line.size() <= bytes) out += line;
  return out;
}

void BM_Redraw(benchmark::State& state) {
  static Open open;
  if (!open.w) {
    state.SkipWithError("cannot open the X display");
    return;
  }
  if (state.range(0) != 0) open.w->output.set_text(lines(kMaxCoreOutput));
  open.w->redraw();  // warms the colour and font caches
  for (auto _ : state) {
    open.w->redraw();
    XSync(open.display, False);
  }
  state.counters["output_bytes"] =
      static_cast<double>(open.w->output.text.size());
}
BENCHMARK(BM_Redraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OutputCap(benchmark::State& state) {
  const std::string piece = lines(64 << 10);
  const std::size_t total = 6u << 20;
  for (auto _ : state) {
    OutputCap cap;
    for (std::size_t n = 0; n < total; n += piece.size()) cap.append(piece);
    benchmark::DoNotOptimize(cap.take());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(total));
}
BENCHMARK(BM_OutputCap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
