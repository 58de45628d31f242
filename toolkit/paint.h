// Small pieces every widget shares: the hit test, text measuring, text
// drawing with a resolved style and inset frames.
#pragma once

#include <string>
#include <string_view>

#include "draw/xlib.h"
#include "toolkit/style.h"

namespace torvane {

// Whether (x, y) lies on the rectangle, edges included.
inline bool hit_test(int x1, int y1, int x2, int y2, int x, int y) {
  return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

// Text is measured and drawn as UTF-8, one glyph per character (see
// sys/utf8.h): an invalid byte, and a character the font has no glyph
// for, show as the font's U+FFFD, or "?" when it has none. A tab advances
// to the next stop of kTabColumns columns (a column is the width of a
// space, 8 pixels without a font), counted from the tab origin: the pen
// position `pen` says how far right of that origin the text starts.
constexpr int kTabColumns = 8;

// A right edge beyond any window: draw_text leaves nothing out.
constexpr int kNoRightEdge = 1 << 30;

// The pen position after `text`, drawn from pen position `pen`. Without a
// font every character other than a tab is 8 pixels wide.
int text_advance(const SStyle& style, std::string_view text, int pen = 0);

// The width of `text` drawn from the tab origin: text_advance from 0.
int text_width(const SStyle& style, std::string_view text);

// `text` when it is at most `width` pixels wide, else its longest start of
// whole characters that still leaves room for "…", followed by "…"; empty
// when not even "…" fits. Widgets draw their captions through it, so a
// caption never runs past its box.
std::string fit_text(const SStyle& style, std::string_view text, int width);

// The advance of the one character `cp` at pen position `pen`.
int char_advance(const SStyle& style, char32_t cp, int pen);

// The pixel of an 8-bit colour (see xf::alloc_color_cached).
unsigned long pixel_of(Display* display, int screen, Srgb c);

// The baseline that centres one line of text of the style's font between y1
// and y2. The style must have a font.
int centred_baseline(const SStyle& style, int y1, int y2);

// Draws `text` in `pixel` with the style's font, left edge x, baseline y,
// starting at pen position `pen` (so tab stops fall at x - pen plus whole
// stops). Characters whose left edge lies at or beyond `right` are left
// out, so a long line costs only what is shown. Draws nothing without a
// font or for an empty text.
void draw_text(Display* display, Drawable drawable, GC gc, const SStyle& style,
               unsigned long pixel, int x, int y, std::string_view text,
               int pen = 0, int right = kNoRightEdge);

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

// The byte index i of a character boundary of `text` whose pen position,
// drawn from pen 0, lies nearest to `target` pixels; the smaller index on
// a tie.
int nearest_boundary(const SStyle& style, std::string_view text, int target);

// Outlines the rectangle shrunk by `inset` pixels on every side in `pixel`,
// with the GC's line width; a side that shrinks to nothing becomes 0.
void draw_inset_frame(Display* display, Drawable drawable, GC gc,
                      unsigned long pixel, int x1, int y1, int x2, int y2,
                      int inset);

}  // namespace torvane
