#include "toolkit/paint.h"

#include "draw/color_cache.h"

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

}  // namespace torvane
