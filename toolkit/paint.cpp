#include "toolkit/paint.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "draw/color_cache.h"
#include "draw/shapes.h"
#include "sys/utf8.h"

namespace torvane {

namespace {

// Whether the font has a glyph at row byte1, column byte2: inside its
// ranges, and (with per-character metrics) not all-zero metrics, which is
// how a core font marks a missing glyph.
bool has_glyph(const XFontStruct* f, unsigned byte1, unsigned byte2) {
  if (byte1 < f->min_byte1 || byte1 > f->max_byte1 ||
      byte2 < f->min_char_or_byte2 || byte2 > f->max_char_or_byte2) {
    return false;
  }
  if (f->per_char == nullptr) return true;
  const unsigned cols = f->max_char_or_byte2 - f->min_char_or_byte2 + 1;
  const XCharStruct& c =
      f->per_char[(byte1 - f->min_byte1) * cols + (byte2 - f->min_char_or_byte2)];
  return c.width != 0 || c.ascent != 0 || c.descent != 0 || c.lbearing != 0 ||
         c.rbearing != 0;
}

// A glyph and the font it is drawn from.
struct Glyph {
  const XFontStruct* font;
  XChar2b index;
};

bool has_char(const XFontStruct* f, char32_t cp) {
  return f != nullptr && cp <= 0xFFFF && has_glyph(f, cp >> 8, cp & 0xFF);
}

// The glyph that shows `cp`: the style font's own, else the fallback
// font's, else the style font's U+FFFD, else its "?". Control characters
// show as U+FFFD too.
Glyph glyph_of(const SStyle& style, char32_t cp) {
  const XFontStruct* f = style.font;
  // Printable ASCII, most of any text: every core font has it.
  if (cp >= 0x20 && cp < 0x7F && f->min_byte1 == 0 &&
      f->min_char_or_byte2 <= 0x20 && f->max_char_or_byte2 >= 0x7E) {
    return {f, XChar2b{0, static_cast<unsigned char>(cp)}};
  }
  const XChar2b own{static_cast<unsigned char>(cp >> 8),
                    static_cast<unsigned char>(cp & 0xFF)};
  const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
  if (!control && has_char(f, cp)) return {f, own};
  if (!control && has_char(style.fallback, cp)) return {style.fallback, own};
  if (has_glyph(f, 0xFF, 0xFD)) return {f, XChar2b{0xFF, 0xFD}};
  return {f, XChar2b{0, '?'}};
}

int glyph_width(const Glyph& g) {
  return XTextWidth16(const_cast<XFontStruct*>(g.font), &g.index, 1);
}

// The width of one column: a space, 8 pixels without a font.
int column_width(const SStyle& style) {
  if (style.font == nullptr) return 8;
  if (style.font->min_bounds.width == style.font->max_bounds.width) {
    return std::max(1, static_cast<int>(style.font->max_bounds.width));
  }
  XChar2b space{0, ' '};
  return std::max(1, XTextWidth16(style.font, &space, 1));
}

int next_tab_stop(const SStyle& style, int pen) {
  const int stop = kTabColumns * column_width(style);
  return (pen / stop + 1) * stop;
}

// Walks `text` as runs of glyphs of one font between tabs: `run` gets each
// run (never empty), its font and the pen position it starts at, and
// returns the pen after it; a tab moves the pen to the next stop. Returns
// the final pen.
template <typename Run>
int walk_runs(const SStyle& style, std::string_view text, int pen, Run&& run) {
  std::vector<XChar2b> glyphs;
  const XFontStruct* font = style.font;
  const auto flush = [&] {
    if (glyphs.empty()) return;
    pen = run(glyphs, font, pen);
    glyphs.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = utf8_decode(text, i);
    i += static_cast<std::size_t>(c.len);
    if (c.cp == '\t') {
      flush();
      pen = next_tab_stop(style, pen);
      continue;
    }
    const Glyph g = glyph_of(style, c.cp);
    if (g.font != font) {
      flush();
      font = g.font;
    }
    glyphs.push_back(g.index);
  }
  flush();
  return pen;
}

int glyphs_width(const XFontStruct* font, const std::vector<XChar2b>& glyphs) {
  return XTextWidth16(const_cast<XFontStruct*>(font), glyphs.data(),
                      static_cast<int>(glyphs.size()));
}

}  // namespace

int char_advance(const SStyle& style, char32_t cp, int pen) {
  if (cp == '\t') return next_tab_stop(style, pen) - pen;
  if (style.font == nullptr) return 8;
  const Glyph g = glyph_of(style, cp);
  if (g.font == style.font &&
      style.font->min_bounds.width == style.font->max_bounds.width) {
    return style.font->max_bounds.width;
  }
  return glyph_width(g);
}

int text_advance(const SStyle& style, std::string_view text, int pen) {
  // A character-cell font (every glyph as wide as the widest, as in the
  // fixed fonts) is measured by counting, but for the characters drawn from
  // the fallback font; others through XTextWidth16.
  const bool cells = style.font == nullptr ||
                     style.font->min_bounds.width == style.font->max_bounds.width;
  if (cells) {
    const int cell = style.font == nullptr ? 8 : style.font->max_bounds.width;
    for (std::size_t i = 0; i < text.size();) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b == '\t') {
        pen = next_tab_stop(style, pen);
        ++i;
      } else if (b < 0x80) {
        pen += cell;
        ++i;
      } else {
        const Utf8Char c = utf8_decode(text, i);
        i += static_cast<std::size_t>(c.len);
        pen += style.fallback == nullptr ? cell : char_advance(style, c.cp, pen);
      }
    }
    return pen;
  }
  return walk_runs(style, text, pen,
                   [&](const std::vector<XChar2b>& glyphs,
                       const XFontStruct* font, int at) {
                     return at + glyphs_width(font, glyphs);
                   });
}

int text_width(const SStyle& style, std::string_view text) {
  return text_advance(style, text, 0);
}

std::string fit_text(const SStyle& style, std::string_view text, int width) {
  if (text_width(style, text) <= width) return std::string(text);
  constexpr std::string_view kEllipsis = "\u2026";
  const int room = width - text_width(style, kEllipsis);
  if (room < 0) return std::string();
  std::size_t end = 0;
  int pen = 0;
  while (end < text.size()) {
    const Utf8Char c = utf8_decode(text, end);
    const int next = pen + char_advance(style, c.cp, pen);
    if (next > room) break;
    pen = next;
    end += static_cast<std::size_t>(c.len);
  }
  std::string out(text.substr(0, end));
  out += kEllipsis;
  return out;
}

unsigned long pixel_of(Display* display, int screen, Srgb c) {
  return xf::alloc_color_cached(display, screen, c.r, c.g, c.b);
}

int centred_baseline(const SStyle& style, int y1, int y2) {
  return y1 + (y2 - y1 + style.font->ascent - style.font->descent) / 2;
}

void draw_text(Display* display, Drawable drawable, GC gc, const SStyle& style,
               unsigned long pixel, int x, int y, std::string_view text,
               int pen, int right) {
  if (style.font == nullptr || text.empty() || x >= right) return;
  XSetForeground(display, gc, pixel);
  XSetFont(display, gc, style.font->fid);
  const XFontStruct* set = style.font;
  const int origin = x - pen;
  walk_runs(style, text, pen,
            [&](const std::vector<XChar2b>& glyphs, const XFontStruct* font,
                int at) {
              const int left = origin + at;
              if (left >= right) return at;  // nothing further is drawn
              if (font != set) {
                XSetFont(display, gc, font->fid);
                set = font;
              }
              // No glyph is narrower than min_bounds.width, so no more than
              // this many of a run can start left of `right`.
              const int narrowest = font->min_bounds.width;
              int n = static_cast<int>(glyphs.size());
              if (narrowest > 0) {
                n = std::min(n, (right - left + narrowest - 1) / narrowest);
              }
              XDrawString16(display, drawable, gc, left, y, glyphs.data(), n);
              return at + glyphs_width(font, glyphs);
            });
  if (set != style.font) XSetFont(display, gc, style.font->fid);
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
  int pen = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = utf8_decode(text, i);
    pen += char_advance(style, c.cp, pen);
    i += static_cast<std::size_t>(c.len);
    const int dist = std::abs(pen - target);
    if (dist < best_dist) {
      best = static_cast<int>(i);
      best_dist = dist;
    }
    if (pen > target) break;  // later boundaries lie further away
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
