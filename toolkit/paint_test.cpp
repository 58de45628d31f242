// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/paint.h"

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
