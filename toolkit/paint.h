// Small pieces every widget shares: the hit test, text measuring, text
// drawing with a resolved style and inset frames.
#pragma once

#include <string_view>

#include "draw/xlib.h"
#include "toolkit/style.h"

namespace torvane {

// Whether (x, y) lies on the rectangle, edges included.
inline bool hit_test(int x1, int y1, int x2, int y2, int x, int y) {
  return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

// Width of `text` in the style's font, or 8 pixels per byte without one.
// Widths add up: a text is as wide as the sum of its bytes (core fonts have
// no kerning), so a caller walking a text may sum them byte by byte.
int text_width(const SStyle& style, std::string_view text);

// The pixel of an 8-bit colour (see xf::alloc_color_cached).
unsigned long pixel_of(Display* display, int screen, Srgb c);

// The baseline that centres one line of text of the style's font between y1
// and y2. The style must have a font.
int centred_baseline(const SStyle& style, int y1, int y2);

// Draws `text` in `pixel` with the style's font, left edge x, baseline y.
// Draws nothing without a font or for an empty text.
void draw_text(Display* display, Drawable drawable, GC gc, const SStyle& style,
               unsigned long pixel, int x, int y, std::string_view text);

// Draws one line of `text` in the style's fg, left edge x, on the baseline
// that centres it between y1 and y2 (see centred_baseline). Draws nothing
// without a font.
void draw_text_line(Display* display, Drawable drawable, GC gc,
                    const SStyle& style, int x, int y1, int y2,
                    std::string_view text);

// The same, with the line also centred between x1 and x2.
void draw_text_centred(Display* display, Drawable drawable, GC gc,
                       const SStyle& style, int x1, int y1, int x2, int y2,
                       std::string_view text);

// The byte index i in 0..size of `text` whose boundary, the width of the
// first i bytes, lies nearest to `target` pixels; the smaller index on a tie.
int nearest_boundary(const SStyle& style, std::string_view text, int target);

// Outlines the rectangle shrunk by `inset` pixels on every side in `pixel`,
// with the GC's line width; a side that shrinks to nothing becomes 0.
void draw_inset_frame(Display* display, Drawable drawable, GC gc,
                      unsigned long pixel, int x1, int y1, int x2, int y2,
                      int inset);

}  // namespace torvane
