// The shape painters every widget is drawn with. Rectangles are given by two
// corners: (x1, y1) top-left and (x2, y2) bottom-right, so the width is
// x2 - x1 and the height y2 - y1. Corner arcs are 2r x 2r quarter circles in
// the GC's arc mode (pie slices by default) at the four corners.
#pragma once

#include "draw/xlib.h"
#include "toolkit/style.h"

namespace xf {

// Xlib takes sizes unsigned: a negative size becomes 0 instead of wrapping
// round to a huge shape.
inline unsigned int xsize(int v) {
  return v > 0 ? static_cast<unsigned int>(v) : 0u;
}

// Fills the rectangle in the style's bg. With a radius r > 0 whose 2r is
// below both sides the corners are rounded; otherwise the fill is a plain
// rectangle.
void fill_rounded_rect(Display* display, Drawable drawable, GC gc,
                       const torvane::SStyle& style, int x1, int y1, int x2,
                       int y2);

// Outlines the rectangle in the style's border with the style's line width,
// which stays set on the GC. A radius of 0 or less gives a plain rectangle;
// any positive radius gives four edges and four corner arcs, even when 2r
// reaches a side (where the fill above is already square).
void draw_rounded_outline(Display* display, Drawable drawable, GC gc,
                          const torvane::SStyle& style, int x1, int y1, int x2,
                          int y2);

// A widget face: fill_rounded_rect, then draw_rounded_outline.
void draw_polished(Display* display, Drawable drawable, GC gc,
                   const torvane::SStyle& style, int x1, int y1, int x2,
                   int y2);

// Fills the plain rectangle with the GC's current foreground; the caller
// picks the colour first.
void draw_shell(Display* display, Drawable drawable, GC gc, int x1, int y1,
                int x2, int y2);

}  // namespace xf
