/*
 * Measures text, draws single lines of it with a resolved style and outlines inset frames. The
 * text calls form a chain: draw_text_centred works out x, draw_text_line adds the baseline and
 * colour, and draw_text sets up the GC and draws. The GC's foreground and font are overwritten on
 * the way and not restored, so code sharing the GC must set its own values before drawing.
 */
#include "toolkit/paint.h"

#include <cstdlib>

#include "draw/color_cache.h"
#include "draw/shapes.h"

namespace torvane {

int text_width(const SStyle& style, std::string_view text) {
  if (style.font == nullptr) return 8 * static_cast<int>(text.size());
  return XTextWidth(style.font, text.data(), static_cast<int>(text.size()));
}

unsigned long pixel_of(Display* display, int screen, Srgb c) {
  return xf::alloc_color_cached(display, screen, c.r, c.g, c.b);
}

int centred_baseline(const SStyle& style, int y1, int y2) {
  return y1 + (y2 - y1 + style.font->ascent - style.font->descent) / 2;
}

void draw_text(Display* display, Drawable drawable, GC gc, const SStyle& style,
               unsigned long pixel, int x, int y, std::string_view text) {
  if (style.font == nullptr || text.empty()) return;
  XSetForeground(display, gc, pixel);
  XSetFont(display, gc, style.font->fid);
  XDrawString(display, drawable, gc, x, y, text.data(),
              static_cast<int>(text.size()));
}

void draw_text_line(Display* display, Drawable drawable, GC gc,
                    const SStyle& style, int x, int y1, int y2,
                    std::string_view text) {
  // centred_baseline reads the font's metrics, so this test must come before the call; the one
  // inside draw_text would be too late.
  if (style.font == nullptr) return;
  draw_text(display, drawable, gc, style, style.fg, x,
            centred_baseline(style, y1, y2), text);
}

void draw_text_centred(Display* display, Drawable drawable, GC gc,
                       const SStyle& style, int x1, int y1, int x2, int y2,
                       std::string_view text) {
  if (style.font == nullptr) return;
  draw_text_line(display, drawable, gc, style,
                 x1 + (x2 - x1 - text_width(style, text)) / 2, y1, y2, text);
}

int nearest_boundary(const SStyle& style, std::string_view text, int target) {
  int best = 0;
  int best_dist = std::abs(target);
  int width = 0;  // of the first i bytes
  for (std::size_t i = 1; i <= text.size(); ++i) {
    width += text_width(style, text.substr(i - 1, 1));
    const int dist = std::abs(width - target);
    // Strictly less, so a tie keeps the earlier boundary: with 8-pixel bytes and target 12 the
    // distances are 12, 4, 4 and the result is 1.
    if (dist < best_dist) {
      best = static_cast<int>(i);
      best_dist = dist;
    }
  }
  return best;
}

void draw_inset_frame(Display* display, Drawable drawable, GC gc,
                      unsigned long pixel, int x1, int y1, int x2, int y2,
                      int inset) {
  XSetForeground(display, gc, pixel);
  // The inset comes off both sides: x from 10 to 50 with inset 3 starts at 13 and is 34 wide,
  // ending at 47.
  XDrawRectangle(display, drawable, gc, x1 + inset, y1 + inset,
                 xf::xsize(x2 - x1 - 2 * inset),
                 xf::xsize(y2 - y1 - 2 * inset));
}

}  // namespace torvane
