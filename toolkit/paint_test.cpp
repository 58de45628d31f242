// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/paint.h"

#include <string>
#include <vector>

#include "toolkit/testutil.h"

namespace torvane {
namespace {

using testing::StyledSurface;

TEST(Paint, NearestBoundary) {
  // Without a font every byte is 8 pixels wide: boundaries at 0, 8, 16, 24.
  const SStyle no_font;
  struct Case {
    const char* text;
    int target;
    int index;
  };
  // 4 lies as near 0 as 8: a tie keeps the earlier boundary.
  const Case cases[] = {
      {"abc", 0, 0},  {"abc", 3, 0},  {"abc", 4, 0},  {"abc", 5, 1},
      {"abc", 12, 1}, {"abc", 13, 2}, {"abc", 24, 3}, {"abc", 500, 3},
      {"abc", -9, 0}, {"", 40, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearest_boundary(no_font, c.text, c.target), c.index)
        << c.text << " at " << c.target;
  }

  // With a font the boundaries are the font's prefix widths.
  StyledSurface s;
  const SStyle style = s.manager.resolve("");
  const int ab = XTextWidth(style.font, "ab", 2);
  EXPECT_EQ(nearest_boundary(style, "abc", ab), 2);
}

// Widths and boundaries in columns of the fixed font: every glyph is one
// column wide, whatever the number of bytes behind it.
TEST(Paint, FitTextCutsWholeCharactersBeforeAnEllipsis) {
  // Without a font every character is 8 pixels wide, "…" included.
  const SStyle no_font;
  struct Case {
    const char* text;
    int width;
    const char* want;
  };
  const Case cases[] = {
      {"abcd", 32, "abcd"},           // fits exactly
      {"abcd", 31, "ab\u2026"},       // a, b and the ellipsis
      {"abcd", 24, "ab\u2026"},
      {"abcd", 23, "a\u2026"},
      {"abcd", 8, "\u2026"},          // the ellipsis alone
      {"abcd", 7, ""},                // not even that
      {"abcd", -5, ""},
      {"h\xc3\xa9llo", 31, "h\xc3\xa9\u2026"},  // é is one character
      {"a\xff" "b", 16, "a\u2026"},  // an invalid byte is one character
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_text(no_font, c.text, c.width), c.want)
        << c.text << " in " << c.width;
  }
  // With a font the cut keeps within the width by the font's own advances.
  StyledSurface s;
  const SStyle style = s.manager.resolve("");
  for (int width = 0; width < 120; width += 7) {
    const std::string fitted = fit_text(style, "Scan TODO and \tsecrets", width);
    EXPECT_LE(text_width(style, fitted), std::max(width, 0)) << width;
  }
}

TEST(Paint, WidthsAndBoundariesByCharacter) {
  StyledSurface s;
  const SStyle style = s.manager.resolve("");
  XChar2b space{0, ' '};
  const int col = XTextWidth16(style.font, &space, 1);
  ASSERT_GT(col, 0);
  struct Case {
    const char* what;
    std::string text;
    int pen;                     // columns of the pen before the text
    int columns;                 // where the pen ends, in columns
    std::vector<int> boundaries;  // byte index of each character boundary
  };
  const Case cases[] = {
      {"ascii", "abc", 0, 3, {0, 1, 2, 3}},
      {"two bytes", "h\xc3\xa9llo", 0, 5, {0, 1, 3, 4, 5, 6}},
      {"three bytes", "\xe2\x82\xac" "1", 0, 2, {0, 3, 4}},
      {"invalid bytes", "a\xff\xc3" "b", 0, 4, {0, 1, 2, 3, 4}},
      {"overlong form", "\xc0\xaf", 0, 2, {0, 1, 2}},
      {"encoded surrogate", "\xed\xa0\x80", 0, 3, {0, 1, 2, 3}},
      {"tab first", "\tx", 0, 9, {0, 1, 2}},
      {"tab after text", "ab\tc", 0, 9, {0, 1, 2, 3, 4}},
      {"tab on a stop", "abcdefgh\t", 0, 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"tab after a 2-byte character", "\xc3\xa9\tx", 0, 9, {0, 2, 3, 4}},
      {"tab from a pen of 2 columns", "\tx", 2, 9, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_advance(style, c.text, c.pen * col), c.columns * col)
        << c.what;
    if (c.pen != 0) continue;
    EXPECT_EQ(text_width(style, c.text), c.columns * col) << c.what;
    // Each boundary is where a click on its pen position lands.
    for (int b : c.boundaries) {
      const int x = text_width(style, std::string_view(c.text).substr(0, b));
      EXPECT_EQ(nearest_boundary(style, c.text, x), b) << c.what << " " << b;
    }
  }
  // Without a font every character is 8 pixels and a tab stop 64.
  const SStyle none;
  EXPECT_EQ(text_width(none, "h\xc3\xa9\xff"), 24);
  EXPECT_EQ(text_width(none, "a\tb"), 72);
}

// What is drawn for a text: the glyph of each code point, and the font's
// U+FFFD for each invalid byte, read back from the pixels against the
// 16-bit glyphs drawn directly.
TEST(Paint, DrawsOneGlyphPerCharacter) {
  StyledSurface s;
  const SStyle style = s.manager.resolve("");
  Display* d = s.surface.display();
  const unsigned long fg = s.rgb(testing::kFg);
  const int base = 20;
  const auto shot = [&](auto&& paint) {
    s.surface.clear(255, 255, 255);
    paint();
    return s.surface.pixels(0, 0, 200, 30);
  };
  const auto glyphs = [&](std::vector<XChar2b> g, int x) {
    return shot([&] {
      XSetForeground(d, s.surface.gc(), fg);
      XSetFont(d, s.surface.gc(), style.font->fid);
      XDrawString16(d, s.surface.pixmap(), s.surface.gc(), x, base, g.data(),
                    static_cast<int>(g.size()));
    });
  };
  const auto text = [&](const char* t) {
    return shot([&] {
      draw_text(d, s.surface.pixmap(), s.surface.gc(), style, fg, 10, base, t);
    });
  };
  XChar2b space{0, ' '};
  const int col = XTextWidth16(style.font, &space, 1);
  EXPECT_EQ(text("h\xc3\xa9"), glyphs({{0, 'h'}, {0, 0xE9}}, 10));
  EXPECT_EQ(text("\xe2\x82\xac"), glyphs({{0x20, 0xAC}}, 10));
  EXPECT_EQ(text("a\xff"), glyphs({{0, 'a'}, {0xFF, 0xFD}}, 10));
  EXPECT_EQ(text("\tZ"), glyphs({{0, 'Z'}}, 10 + 8 * col));
  EXPECT_NE(text("h\xc3\xa9"), glyphs({{0, 'h'}, {0, 0xC3}, {0, 0xA9}}, 10));
  // A pen already 3 columns on: the tab stop is still 8 columns from the
  // origin, 5 columns right of x.
  EXPECT_EQ(shot([&] {
              draw_text(d, s.surface.pixmap(), s.surface.gc(), style, fg, 10,
                        base, "\tZ", 3 * col);
            }),
            glyphs({{0, 'Z'}}, 10 + 5 * col));
  // Nothing at or right of the right edge.
  EXPECT_EQ(shot([&] {
              draw_text(d, s.surface.pixmap(), s.surface.gc(), style, fg, 10,
                        base, "abcdef", 0, 10 + 2 * col);
            }),
            glyphs({{0, 'a'}, {0, 'b'}}, 10));
}

// The fixed font has no CJK: those characters come from its Japanese
// companion of the same size, measured and drawn with it, between runs of
// the fixed font's own glyphs.
TEST(Paint, CjkComesFromTheFallbackFont) {
  StyledSurface s;
  const SStyle style = s.manager.resolve("");
  ASSERT_NE(style.fallback, nullptr) << "xfonts-base's 12x13ja";
  Display* d = s.surface.display();
  GC gc = s.surface.gc();
  const unsigned long fg = s.rgb(testing::kFg);
  const XChar2b nichi{0x65, 0xE5};  // U+65E5
  const XChar2b a{0, 'a'};
  const int col = XTextWidth16(style.font, &a, 1);
  const int wide = XTextWidth16(style.fallback, &nichi, 1);
  EXPECT_GT(wide, col);
  const std::string text = "a\xe6\x97\xa5" "b";  // a, U+65E5, b
  EXPECT_EQ(text_width(style, text), 2 * col + wide);
  EXPECT_EQ(char_advance(style, 0x65E5, 0), wide);
  // A click boundary after the wide character sits at its right edge.
  EXPECT_EQ(nearest_boundary(style, text, col + wide), 4);

  s.surface.clear(255, 255, 255);
  draw_text(d, s.surface.pixmap(), gc, style, fg, 10, 20, text);
  const auto drawn = s.surface.pixels(0, 0, 200, 30);
  s.surface.clear(255, 255, 255);
  XSetForeground(d, gc, fg);
  XSetFont(d, gc, style.font->fid);
  XDrawString16(d, s.surface.pixmap(), gc, 10, 20, &a, 1);
  XSetFont(d, gc, style.fallback->fid);
  XDrawString16(d, s.surface.pixmap(), gc, 10 + col, 20, &nichi, 1);
  const XChar2b b{0, 'b'};
  XSetFont(d, gc, style.font->fid);
  XDrawString16(d, s.surface.pixmap(), gc, 10 + col + wide, 20, &b, 1);
  EXPECT_EQ(drawn, s.surface.pixels(0, 0, 200, 30));
  // A character neither font has is still the fixed font's U+FFFD.
  EXPECT_EQ(char_advance(style, 0x1F600, 0), col);
}

// Bad input is drawn without a crash or a read past the text: a 1 MB line,
// binary-looking bytes, combining marks and right-to-left text.
TEST(Paint, DrawsBadInputWithinBounds) {
  StyledSurface s;
  const SStyle style = s.manager.resolve("");
  std::string binary;
  for (int i = 1; i < 256; ++i) binary += static_cast<char>(i);
  const std::string texts[] = {
      std::string(1 << 20, 'x'),
      binary,
      "e\xcc\x81\xcc\x81",                     // combining acute accents
      "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d abc",  // Hebrew, then Latin
      "\xf0\x9f\x98",                           // a cut 4-byte form
  };
  for (const std::string& t : texts) {
    draw_text(s.surface.display(), s.surface.pixmap(), s.surface.gc(), style,
              s.rgb(testing::kFg), 0, 20, t, 0, 400);
    EXPECT_GE(text_width(style, t), 0);
  }
}

TEST(Paint, InsetFrame) {
  StyledSurface s;
  const unsigned long black = s.rgb({0, 0, 0});
  draw_inset_frame(s.surface.display(), s.surface.pixmap(), s.surface.gc(),
                   black, 10, 10, 50, 30, 3);
  // The outline of (13, 13) to (47, 27).
  EXPECT_EQ(s.surface.pixel(13, 13), black);
  EXPECT_EQ(s.surface.pixel(47, 27), black);
  EXPECT_EQ(s.surface.pixel(12, 12), s.rgb({255, 255, 255}));
  EXPECT_EQ(s.surface.count(14, 14, 33, 13, black), 0);

  // A rectangle too small for its inset gives a degenerate frame at the
  // inset corner, not one wrapped round to a huge size.
  s.surface.clear(255, 255, 255);
  draw_inset_frame(s.surface.display(), s.surface.pixmap(), s.surface.gc(),
                   black, 100, 100, 104, 104, 3);
  EXPECT_LE(s.surface.count(0, 0, 400, 300, black), 1);
}

TEST(Paint, CentredText) {
  StyledSurface s;
  const SStyle style = s.manager.resolve("");
  const unsigned long fg = s.rgb(testing::kFg);
  draw_text_centred(s.surface.display(), s.surface.pixmap(), s.surface.gc(),
                    style, 20, 10, 120, 40, "OK");
  const int w = XTextWidth(style.font, "OK", 2);
  const int x = 20 + (100 - w) / 2;
  // y1 + (y2 - y1 + ascent - descent) / 2, rounded down.
  const int baseline = 10 + (30 + style.font->ascent - style.font->descent) / 2;
  const int inside = s.surface.count(x, baseline - style.font->ascent, w,
                                     style.font->ascent + 1, fg);
  EXPECT_GT(inside, 0);
  // "OK" stands on the baseline: its last row is the one above it.
  EXPECT_GT(s.surface.count(x, baseline - 1, w, 1, fg), 0);
  EXPECT_EQ(s.surface.count(x, baseline, w, 1, fg), 0);
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, fg), inside);

  // Without a font nothing is drawn.
  s.surface.clear(255, 255, 255);
  draw_text_centred(s.surface.display(), s.surface.pixmap(), s.surface.gc(),
                    SStyle{}, 20, 10, 120, 40, "OK");
  draw_text_line(s.surface.display(), s.surface.pixmap(), s.surface.gc(),
                 SStyle{}, 20, 10, 40, "OK");
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, s.rgb({255, 255, 255})), 400 * 300);
}

}  // namespace
}  // namespace torvane
