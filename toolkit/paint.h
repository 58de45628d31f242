// Small pieces every widget shares: the hit test, text measuring and text
// drawing with a resolved style.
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

}  // namespace torvane
