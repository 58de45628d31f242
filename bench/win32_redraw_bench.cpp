// Times full redraws on the Windows display backend: a window holding 150
// widgets drawn straight onto it, and the torvane window itself in each of
// its five tabs at 1280x800 and with a 200 KB listing shown, as the
// programs draw. Widgets draw into the window's back buffer without
// flushing; the window's redraw flushes once, and that flush presents it.
//
//     WINEPREFIX=$PWD/build-windows/wineprefix WINEDEBUG=-all
//     python3 -I tests/toolkit/with_xvfb.py wine
//         build-windows/backend_win32/win32_redraw_bench.exe [REDRAWS]
//
// (one command line).
//
// Prints, per window, the milliseconds of one redraw (the mean over
// REDRAWS, 100 by default, each ending in XSync as the programs' passes
// do) and the flushes one redraw makes (that XSync is one of them), after
// one redraw that warms the caches.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/window.h"
#include "bench/listing_fixture.h"
#include "draw/xlib.h"
#include "toolkit/button.h"
#include "toolkit/entry.h"
#include "toolkit/label.h"
#include "toolkit/style_manager.h"

using namespace torvane;

namespace {

// Runs `redraw` once to warm the caches, then `redraws` times, and prints
// the mean time and the flushes of one redraw under `name`.
template <typename Redraw>
void time_redraws(Display* d, const std::string& name, int redraws,
                  Redraw redraw) {
  redraw();
  const unsigned long first = XNextRequest(d);
  redraw();
  // XNextRequest counts itself too.
  const unsigned long flushes = XNextRequest(d) - first - 1;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < redraws; ++i) redraw();
  const std::chrono::duration<double, std::milli> took =
      std::chrono::steady_clock::now() - start;
  std::printf("%s: %.2f ms per redraw, %lu flushes (%d redraws)\n",
              name.c_str(), took.count() / redraws, flushes, redraws);
}

void widgets_150(Display* d, int redraws) {
  constexpr int kWidth = 1280, kHeight = 800;
  const int s = DefaultScreen(d);
  const Window w = XCreateSimpleWindow(d, RootWindow(d, s), 0, 0, kWidth,
                                       kHeight, 0, 0, WhitePixel(d, s));
  XMapWindow(d, w);
  GC gc = XCreateGC(d, w, 0, nullptr);
  SStyle_Manager m;
  m.display = d;
  m.window = w;
  m.screen = s;
  m.gc = gc;
  std::string err;
  if (!m.add_style_ex("default", {225, 225, 225}, {120, 120, 120},
                      {60, 60, 60}, {20, 20, 20}, 6, 1,
                      "-misc-fixed-medium-r-normal--13-*", err))
    std::printf("%s\n", err.c_str());
  std::vector<GtkLabel> labels;
  std::vector<GtkButton> buttons;
  std::vector<GtkEntry> entries;
  for (int i = 0; i < 60; ++i) {
    labels.emplace_back(d, s, w, gc, &m, 10 + (i % 6) * 210, 10 + (i / 6) * 26,
                        200, 22);
    labels.back().text = "Label number " + std::to_string(i);
  }
  for (int i = 0; i < 50; ++i) {
    buttons.emplace_back(d, s, w, gc, &m, 10 + (i % 10) * 125,
                         280 + (i / 10) * 34, 115, 28);
    buttons.back().text = "Action " + std::to_string(i);
  }
  for (int i = 0; i < 40; ++i) {
    entries.emplace_back(d, s, w, gc, &m, 10 + (i % 5) * 250,
                         460 + (i / 5) * 34, 240, 28);
    entries.back().set_text("pattern (\\w+)_" + std::to_string(i));
  }
  time_redraws(d, "150 widgets, 1280x800", redraws, [&] {
    XSetForeground(d, gc, WhitePixel(d, s));
    XFillRectangle(d, w, gc, 0, 0, kWidth, kHeight);
    for (auto& x : labels) x.draw();
    for (auto& x : buttons) x.draw();
    for (auto& x : entries) x.draw();
    XSync(d, False);
  });
  XFreeGC(d, gc);
  XDestroyWindow(d, w);
}

// Times `redraws` redraws of the real window at 1280x800 in `tab`, once
// `prepare` has filled it, under the label `name` gives for it.
bool time_torvane(Display* d, int tab, int redraws,
                  const std::function<void(TorvaneWindow&)>& prepare,
                  const std::function<std::string(TorvaneWindow&)>& name) {
  StartOptions start;
  start.tab = tab_numbered(tab);
  start.win_x = start.win_y = 0;
  ShellWindow handles;
  std::string err;
  if (!open_main_window(d, start, handles, err)) {
    std::fprintf(stderr, "win32_redraw_bench: %s\n", err.c_str());
    return false;
  }
  {
    TorvaneWindow w(handles, start);
    prepare(w);
    time_redraws(d, name(w), redraws, [&] {
      w.redraw();
      XSync(d, False);
    });
  }
  XDestroyWindow(d, handles.window);
  XSync(d, True);
  return true;
}

// The real window in one tab.
bool torvane_tab(Display* d, int tab, int redraws) {
  return time_torvane(d, tab, redraws, [](TorvaneWindow&) {},
                      [tab](TorvaneWindow&) {
                        return "torvane tab " + std::to_string(tab) +
                               ", 1280x800";
                      });
}

// Tab 1 with the listing of about 200 KB of bench/listing_fixture.h shown.
bool torvane_listing(Display* d, int redraws) {
  return time_torvane(
      d, 1, redraws,
      [](TorvaneWindow& w) {
        w.find_entry.text = bench::kListingFind;
        w.groups = bench::listing_groups();
        w.rebuild_rows();
      },
      [](TorvaneWindow& w) {
        return "torvane tab 1 with a " +
               std::to_string(w.preview_view.text.size() / 1000) +
               " KB listing, 1280x800";
      });
}

}  // namespace

int main(int argc, char** argv) {
  const int redraws = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 100;
  Display* d = XOpenDisplay(nullptr);
  widgets_150(d, redraws);
  bool ok = true;
  for (int tab = 1; tab <= 5 && ok; ++tab) ok = torvane_tab(d, tab, redraws);
  ok = ok && torvane_listing(d, redraws);
  XCloseDisplay(d);
  return ok ? 0 : 1;
}
