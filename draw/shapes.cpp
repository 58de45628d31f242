/*
 * Paints filled and outlined rectangles with plain or rounded corners through core Xlib calls. The
 * fill and the outline each set the GC's foreground from the style, and that colour stays set
 * afterwards.
 */
#include "draw/shapes.h"

#include <algorithm>

namespace xf {
namespace {

// Xlib angles are 64ths of a degree.
constexpr int kDeg = 64;

}  // namespace

void fill_rounded_rect(Display* display, Drawable drawable, GC gc,
                       const torvane::SStyle& style, int x1, int y1, int x2,
                       int y2) {
  const int w = x2 - x1;
  const int h = y2 - y1;
  const int r = style.radius;
  XSetForeground(display, gc, style.bg);
  // The comparison is strict: a 16 by 16 box with radius 8 is filled square.
  if (r > 0 && 2 * r < std::min(w, h)) {
    const unsigned int d = xsize(2 * r);
    // Two overlapping bars form a cross that leaves the r by r corners to the arcs. For (4, 4) to
    // (44, 24) and radius 5 they measure 30 by 20 and 40 by 10.
    XFillRectangle(display, drawable, gc, x1 + r, y1, xsize(w - 2 * r),
                   xsize(h));
    XFillRectangle(display, drawable, gc, x1, y1 + r, xsize(w),
                   xsize(h - 2 * r));
    // Angles run counterclockwise from three o'clock, so the top-left quarter starts at 90
    // degrees.
    XFillArc(display, drawable, gc, x1, y1, d, d, 90 * kDeg, 90 * kDeg);
    XFillArc(display, drawable, gc, x2 - 2 * r, y1, d, d, 0, 90 * kDeg);
    XFillArc(display, drawable, gc, x2 - 2 * r, y2 - 2 * r, d, d, 270 * kDeg,
             90 * kDeg);
    XFillArc(display, drawable, gc, x1, y2 - 2 * r, d, d, 180 * kDeg,
             90 * kDeg);
  } else {
    XFillRectangle(display, drawable, gc, x1, y1, xsize(w), xsize(h));
  }
}

void draw_rounded_outline(Display* display, Drawable drawable, GC gc,
                          const torvane::SStyle& style, int x1, int y1, int x2,
                          int y2) {
  const int r = style.radius;
  XSetForeground(display, gc, style.border);
  XSetLineAttributes(display, gc, xsize(style.line_width), LineSolid, CapButt,
                     JoinMiter);
  if (r <= 0) {
    // Xlib draws this outline through x2 and y2, one pixel beyond the fill: x from 10 to 30 covers
    // 21 columns.
    XDrawRectangle(display, drawable, gc, x1, y1, xsize(x2 - x1),
                   xsize(y2 - y1));
    return;
  }
  const unsigned int d = xsize(2 * r);
  XDrawLine(display, drawable, gc, x1 + r, y1, x2 - r, y1);
  XDrawLine(display, drawable, gc, x2, y1 + r, x2, y2 - r);
  XDrawLine(display, drawable, gc, x1, y1 + r, x1, y2 - r);
  XDrawLine(display, drawable, gc, x1 + r, y2, x2 - r, y2);
  XDrawArc(display, drawable, gc, x1, y1, d, d, 90 * kDeg, 90 * kDeg);
  XDrawArc(display, drawable, gc, x2 - 2 * r, y1, d, d, 0, 90 * kDeg);
  XDrawArc(display, drawable, gc, x2 - 2 * r, y2 - 2 * r, d, d, 270 * kDeg,
           90 * kDeg);
  XDrawArc(display, drawable, gc, x1, y2 - 2 * r, d, d, 180 * kDeg, 90 * kDeg);
}

void draw_polished(Display* display, Drawable drawable, GC gc,
                   const torvane::SStyle& style, int x1, int y1, int x2,
                   int y2) {
  // The fill goes first because it covers the left and top edges, where it would paint over the
  // outline.
  fill_rounded_rect(display, drawable, gc, style, x1, y1, x2, y2);
  draw_rounded_outline(display, drawable, gc, style, x1, y1, x2, y2);
}

// Called straight after draw_polished with the same GC, this would paint in the border colour.
void draw_shell(Display* display, Drawable drawable, GC gc, int x1, int y1,
                int x2, int y2) {
  XFillRectangle(display, drawable, gc, x1, y1, xsize(x2 - x1), xsize(y2 - y1));
}

}  // namespace xf
