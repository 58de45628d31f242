// Times one full redraw of a window holding 150 widgets, about what the
// find/replace window holds, with the colour and font caches warm; one full
// redraw of the real torvane window in each of its tabs at 1280x800; and one
// with a listing of about 200 KB of UTF-8 lines with tabs shown.
//
//     python3 -I tests/toolkit/with_xvfb.py build/bench/redraw_bench
//
// Needs an X server ($DISPLAY); with_xvfb.py starts a private one. Every
// widget draws into a back buffer, the buffer is copied to the window in
// one request, and the
// iteration waits for the server (XSync), so the time per iteration is the
// microseconds of one redraw as the user sees it. The torvane window draws
// straight onto itself, as the program does, and is timed the same way.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window.h"
#include "bench/listing_fixture.h"
#include "draw/xlib.h"
#include "toolkit/button.h"
#include "toolkit/check_button.h"
#include "toolkit/combo_box_text.h"
#include "toolkit/entry.h"
#include "toolkit/label.h"
#include "toolkit/progress_bar.h"
#include "toolkit/style_manager.h"
#include "toolkit/text_view.h"
#include "toolkit/widget.h"

namespace {

using namespace torvane;

constexpr int kWidth = 1280;
constexpr int kHeight = 900;

struct Window150 {
  Display* display = nullptr;
  int screen = 0;
  Window window = 0;
  Pixmap buffer = 0;
  GC gc = nullptr;
  SStyle_Manager manager;
  std::vector<GtkLabel> labels;
  std::vector<GtkButton> buttons;
  std::vector<GtkCheckButton> checks;
  std::vector<GtkEntry> entries;
  std::vector<GtkComboBoxText> combos;
  std::vector<GtkProgressBar> bars;
  std::vector<GtkTextView> views;

  int count() const {
    return static_cast<int>(labels.size() + buttons.size() + checks.size() +
                            entries.size() + combos.size() + bars.size() +
                            views.size());
  }

  void redraw() {
    XSetForeground(display, gc, WhitePixel(display, screen));
    XFillRectangle(display, buffer, gc, 0, 0, kWidth, kHeight);
    for (auto& w : labels) w.draw();
    for (auto& w : buttons) w.draw();
    for (auto& w : checks) w.draw();
    for (auto& w : entries) w.draw();
    for (auto& w : combos) w.draw();
    for (auto& w : bars) w.draw();
    for (auto& w : views) w.draw();
    XCopyArea(display, buffer, window, gc, 0, 0, kWidth, kHeight, 0, 0);
    XSync(display, False);
  }
};

std::unique_ptr<Window150> open_window() {
  auto w = std::make_unique<Window150>();
  w->display = XOpenDisplay(nullptr);
  if (w->display == nullptr) return nullptr;
  Display* d = w->display;
  w->screen = DefaultScreen(d);
  w->window =
      XCreateSimpleWindow(d, RootWindow(d, w->screen), 0, 0, kWidth, kHeight, 0,
                          BlackPixel(d, w->screen), WhitePixel(d, w->screen));
  XMapWindow(d, w->window);
  w->buffer = XCreatePixmap(d, w->window, kWidth, kHeight,
                            static_cast<unsigned>(DefaultDepth(d, w->screen)));
  w->gc = XCreateGC(d, w->window, 0, nullptr);
  w->manager.display = d;
  w->manager.window = w->window;
  w->manager.screen = w->screen;
  w->manager.gc = w->gc;
  std::string err;
  if (!w->manager.add_style_ex("default", {225, 225, 225}, {120, 120, 120},
                               {60, 60, 60}, {20, 20, 20}, 6, 1,
                               "-misc-fixed-medium-r-normal--13-*", err))
    std::printf("%s\n", err.c_str());

  auto at = [&](int i, int columns, int cell_w, int cell_h, int top) {
    return std::pair<int, int>{10 + (i % columns) * cell_w,
                               top + (i / columns) * cell_h};
  };
  SStyle_Manager* m = &w->manager;
  for (int i = 0; i < 45; ++i) {
    auto [x, y] = at(i, 9, 140, 26, 10);
    w->labels.emplace_back(d, w->screen, w->buffer, w->gc, m, x, y, 130, 22);
    w->labels.back().text = "Label number " + std::to_string(i);
  }
  for (int i = 0; i < 30; ++i) {
    auto [x, y] = at(i, 10, 125, 34, 150);
    w->buttons.emplace_back(d, w->screen, w->buffer, w->gc, m, x, y, 115, 28);
    w->buttons.back().text = "Action " + std::to_string(i);
  }
  for (int i = 0; i < 30; ++i) {
    auto [x, y] = at(i, 10, 125, 28, 260);
    w->checks.emplace_back(d, w->screen, w->buffer, w->gc, m, x, y, 120, 24);
    w->checks.back().active = i % 2 == 0;
    w->checks.back().text = "Option " + std::to_string(i);
  }
  for (int i = 0; i < 20; ++i) {
    auto [x, y] = at(i, 5, 250, 34, 360);
    w->entries.emplace_back(d, w->screen, w->buffer, w->gc, m, x, y, 240, 28);
    w->entries.back().set_text("pattern (\\w+)_" + std::to_string(i));
  }
  for (int i = 0; i < 10; ++i) {
    auto [x, y] = at(i, 5, 250, 34, 500);
    w->combos.emplace_back(d, w->screen, w->buffer, w->gc, m, x, y, 240, 28);
  }
  for (int i = 0; i < 10; ++i) {
    auto [x, y] = at(i, 5, 250, 30, 570);
    GtkProgressBar bar;
    place(bar, d, w->screen, w->buffer, w->gc, m, x, y, 240, 24);
    bar.trough_rgb = {225, 225, 225};
    bar.bar_rgb = {52, 101, 164};
    bar.bar_insensitive_rgb = {150, 150, 150};
    bar.fraction = i / 10.0;
    bar.show_text = true;
    w->bars.push_back(bar);
  }
  std::string listing;
  for (int i = 0; i < 40; ++i) {
    listing += "src/file_" + std::to_string(i) +
               ".cpp:12: const int value = compute(" + std::to_string(i) +
               ");\n";
  }
  for (int i = 0; i < 5; ++i) {
    w->views.emplace_back(d, w->screen, w->buffer, w->gc, m, 10 + i * 252, 640,
                          244, 250);
    w->views.back().set_text(listing);
  }
  return w;
}

void BM_FullRedraw(benchmark::State& state) {
  static std::unique_ptr<Window150> w = open_window();
  if (!w) {
    state.SkipWithError("cannot open the X display");
    return;
  }
  w->redraw();  // warms the colour and font caches
  for (auto _ : state) w->redraw();
  state.counters["widgets"] = w->count();
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Times redraws of the real window at 1280x800 in `tab`, once `prepare`
// has filled it.
void time_torvane_redraws(benchmark::State& state, Tab tab,
                          const std::function<void(TorvaneWindow&)>& prepare) {
  static Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    state.SkipWithError("cannot open the X display");
    return;
  }
  StartOptions start;
  start.tab = tab;
  start.win_x = start.win_y = 0;
  ShellWindow handles;
  std::string err;
  if (!open_main_window(display, start, handles, err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  {
    TorvaneWindow w(handles, start);
    prepare(w);
    w.redraw();  // warms the colour and font caches
    XSync(display, False);
    for (auto _ : state) {
      w.redraw();
      XSync(display, False);
    }
  }
  XDestroyWindow(display, handles.window);
  XSync(display, True);
}

// The real window, in the tab given as the argument.
void BM_TorvaneWindowRedraw(benchmark::State& state) {
  time_torvane_redraws(state, Tab{static_cast<int>(state.range(0))},
                       [](TorvaneWindow&) {});
}
BENCHMARK(BM_TorvaneWindowRedraw)
    ->DenseRange(1, 5)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Tab 1 with the listing of about 200 KB of bench/listing_fixture.h shown.
void BM_TorvaneListingRedraw(benchmark::State& state) {
  time_torvane_redraws(state, Tab{1}, [&](TorvaneWindow& w) {
    w.find_entry.text = bench::kListingFind;
    w.groups = bench::listing_groups();
    w.rebuild_rows();
    state.counters["listing_bytes"] =
        static_cast<double>(w.preview_view.text.size());
  });
}
BENCHMARK(BM_TorvaneListingRedraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
