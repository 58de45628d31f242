// Times a full redraw of a window holding 150 widgets drawn straight onto
// it, as the programs draw, on the Windows display backend. Every widget's
// draw ends in XFlush, so this measures what presenting costs per redraw.
//
//     python3 -I tests/toolkit/with_xvfb.py wine
//         build-windows/backend_win32/win32_redraw_bench.exe [REDRAWS]
//
// (one command line).
//
// Prints the milliseconds of one redraw (the mean over REDRAWS, 100 by
// default), after one redraw that warms the caches.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "draw/xlib.h"
#include "toolkit/button.h"
#include "toolkit/entry.h"
#include "toolkit/label.h"
#include "toolkit/style_manager.h"

using namespace torvane;

int main(int argc, char** argv) {
  const int redraws = argc > 1 ? std::atoi(argv[1]) : 100;
  constexpr int kWidth = 1280, kHeight = 800;
  Display* d = XOpenDisplay(nullptr);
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
  m.add_style_ex("default", {225, 225, 225}, {120, 120, 120}, {60, 60, 60},
                 {20, 20, 20}, 6, 1, "-misc-fixed-medium-r-normal--13-*");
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
  auto redraw = [&] {
    XSetForeground(d, gc, WhitePixel(d, s));
    XFillRectangle(d, w, gc, 0, 0, kWidth, kHeight);
    for (auto& x : labels) x.draw();
    for (auto& x : buttons) x.draw();
    for (auto& x : entries) x.draw();
    XSync(d, False);
  };
  redraw();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < redraws; ++i) redraw();
  const std::chrono::duration<double, std::milli> took =
      std::chrono::steady_clock::now() - start;
  std::printf("%zu widgets, %dx%d: %.2f ms per redraw (%d redraws)\n",
              labels.size() + buttons.size() + entries.size(), kWidth,
              kHeight, took.count() / redraws, redraws);
  XCloseDisplay(d);
  return 0;
}
