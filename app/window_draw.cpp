// The backdrop the shell paints behind the widgets: the pane boxes.
#include "app/window.h"
#include "draw/shapes.h"
#include "toolkit/paint.h"

namespace torvane {
namespace {

constexpr Srgb kFindPane{238, 244, 255};
constexpr Srgb kReplPane{255, 243, 230};
constexpr Srgb kListArea{248, 248, 248};
constexpr Srgb kPaneOutline{120, 120, 130};

}  // namespace

void TorvaneWindow::draw_backdrop() {
  auto box = [&](const Rect& r, Srgb fill) {
    // A pane without width gets neither fill nor outline.
    if (r.w <= 0) return;
    XSetForeground(display, gc, pixel_of(display, screen, fill));
    XFillRectangle(display, window, gc, r.x, r.y, xf::xsize(r.w),
                   xf::xsize(r.h));
    XSetForeground(display, gc, pixel_of(display, screen, kPaneOutline));
    XSetLineAttributes(display, gc, 1, LineSolid, CapButt, JoinMiter);
    // XDrawRectangle reaches one pixel beyond the width and height it is given, so one is taken
    // off: a box at x 10 with width 100 fills columns 10 to 109, and its right edge lands on 109,
    // not 110.
    XDrawRectangle(display, window, gc, r.x, r.y, xf::xsize(r.w - 1),
                   xf::xsize(r.h - 1));
  };
  box(layout.find_pane, kFindPane);
  // relayout() shows the pane's widgets by the same test, so box and widgets come and go together.
  if (has_replace_pane(tab)) box(layout.repl_pane, kReplPane);
  if (has_list(tab)) box(layout.list, kListArea);
}

}  // namespace torvane
