/*
 * Lays out and paints a label's text. draw() resolves the style on each call, has wrap_lines()
 * turn the text into lines with it, and stacks these as a block placed by yalign, each line placed
 * by xalign. No layout is kept between calls, so changed fields take effect at the next draw().
 */
#include "toolkit/label.h"

#include <algorithm>

#include "draw/shapes.h"
#include "toolkit/paint.h"
#include "toolkit/widget.h"

namespace torvane {

GtkLabel::GtkLabel(Display* display, int screen, Window window, GC gc,
                   SStyle_Manager* manager, int x, int y, int width,
                   int height) {
  place(*this, display, screen, window, gc, manager, x, y, width, height);
}

std::vector<std::string> GtkLabel::wrap_lines(const SStyle& style) const {
  std::string shown;
  if (use_underline) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '&') {
        shown += text[i];
      } else if (i + 1 < text.size() && text[i + 1] == '&') {
        shown += '&';
        // Skipping the second marker keeps it from pairing again: "&&&" gives one "&".
        ++i;
      }
    }
  } else {
    shown = text;
  }
  if (!wrap) return {shown};

  std::vector<std::string> lines;
  // A joined line stays at most x2 - x1 - 4 wide, the width draw() gives fit_text, so only a lone
  // word can end up shortened.
  const int limit = x2 - x1 - 3;
  std::string line;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = shown.find(' ', start);
    const std::string word = shown.substr(
        start, space == std::string::npos ? std::string::npos : space - start);
    const std::string candidate = line.empty() ? word : line + " " + word;
    if (!line.empty() && text_width(style, candidate) >= limit) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    if (space == std::string::npos) break;
    start = space + 1;
  }
  lines.push_back(line);
  return lines;
}

void GtkLabel::draw() {
  if (!visible) return;
  const SStyle style = resolve_style(*this);
  const std::vector<std::string> lines = wrap_lines(style);

  const int a =
      style.font != nullptr ? style.font->ascent + style.font->descent + 2 : 14;
  const int n = static_cast<int>(lines.size());
  // The offset can be negative: three 14-pixel lines in 33 pixels at yalign 0.5 start 4 pixels
  // above y1.
  const int top = y1 + static_cast<int>((y2 - y1 - a * n) * yalign);
  for (int i = 0; i < n; ++i) {
    const int y = top + a * i;
    if (y + a > y2) break;
    const std::string line =
        fit_text(style, lines[static_cast<std::size_t>(i)], x2 - x1 - 4);
    const int width = text_width(style, line);
    // At xalign 1 the text ends 2 pixels before x2: a 200-pixel label with 16 pixels of text gives
    // x1 + 182.
    const int x = x1 + static_cast<int>((x2 - x1 - width - 4) * xalign) + 2;

    if (selectable && 0 <= sel_start && sel_start < sel_end && n == 1) {
      const std::size_t len = text.size();
      const std::size_t from =
          std::min(static_cast<std::size_t>(sel_start), len);
      const std::size_t to = std::min(static_cast<std::size_t>(sel_end), len);
      const std::string_view all(text);
      // The band goes first, so the glyphs are painted over it.
      XSetForeground(display, gc, pixel_of(display, screen, selection_rgb));
      XFillRectangle(display, window, gc,
                     x + text_width(style, all.substr(0, from)), y + 1,
                     xf::xsize(text_width(style, all.substr(from, to - from))),
                     xf::xsize(a - 2));
    }
    if (style.font != nullptr) {
      draw_text(display, window, gc, style, style.fg, x, y + style.font->ascent,
                line);
    }
  }
}

}  // namespace torvane
