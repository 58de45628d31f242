// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/label.h"

#include <string>
#include <vector>

#include "toolkit/testutil.h"

namespace torvane {
namespace {

using testing::StyledSurface;
using Lines = std::vector<std::string>;

struct WrapCase {
  const char* text;
  bool use_underline;
  bool wrap;
  int width;  // with no font every byte is 8 pixels wide
  Lines lines;
};

TEST(GtkLabel, WrapLines) {
  const WrapCase cases[] = {
      {"Save && &Quit", true, false, 200, {"Save & Quit"}},
      {"Tom&", true, false, 200, {"Tom"}},
      {"&&&", true, false, 200, {"&"}},
      {"Save && &Quit", false, false, 200, {"Save && &Quit"}},
      {"", true, true, 200, {""}},
      // Lines may grow while they stay below width - 3 = 80 (10 bytes).
      {"aaa bbb ccc ddd", true, true, 83, {"aaa bbb", "ccc ddd"}},
      {"aaaa bbbbb", true, true, 83, {"aaaa", "bbbbb"}},  // 80: breaks
      {"aaaa bbbb", true, true, 83, {"aaaa bbbb"}},       // 72: fits
      // A word wider than the label stands alone on its line.
      {"a verylongword b", true, true, 43, {"a", "verylongword", "b"}},
      // Doubled spaces give an empty word.
      {"ab  cd", true, true, 200, {"ab  cd"}},
      {"a  b", true, true, 19, {"a", "b"}},
      // Underline markers go before wrapping.
      {"x&&y z", true, true, 35, {"x&y", "z"}},
  };
  StyledSurface s(/*styled=*/false);
  for (const WrapCase& c : cases) {
    auto label = s.make<GtkLabel>(0, 0, c.width, 20);
    label.text = c.text;
    label.use_underline = c.use_underline;
    label.wrap = c.wrap;
    EXPECT_EQ(label.wrap_lines(s.manager.resolve("")), c.lines)
        << c.text << " width " << c.width;
  }
}

TEST(GtkLabel, Defaults) {
  StyledSurface s;
  auto label = s.make<GtkLabel>(10, 20, 100, 30);
  EXPECT_EQ(label.type_name, "GtkLabel");
  EXPECT_EQ(label.text, "Label");
  EXPECT_EQ(label.x2, 110);
  EXPECT_EQ(label.y2, 50);
  EXPECT_TRUE(label.visible);
  EXPECT_TRUE(label.sensitive);
  EXPECT_FALSE(label.has_focus);
  EXPECT_EQ(label.xalign, 0.0);
  EXPECT_EQ(label.yalign, 0.5);
  EXPECT_TRUE(label.use_underline);
  EXPECT_EQ(label.sel_start, -1);
}

TEST(GtkLabel, ShowsOnlyTheLinesThatFitCompletely) {
  StyledSurface s;
  const unsigned long fg = s.rgb(testing::kFg);
  XFontStruct* font = s.font();
  const int a = font->ascent + font->descent + 2;
  // Three lines, room for a little over two: the top goes above y1, the
  // first two lines are drawn, the third is not.
  auto label = s.make<GtkLabel>(10, 100, 40, 2 * a + 5);
  label.wrap = true;
  label.text = "aaa bbb ccc";
  ASSERT_EQ(label.wrap_lines(s.manager.resolve("")).size(), 3u);
  label.draw();
  const int top = 100 + static_cast<int>((2 * a + 5 - 3 * a) * 0.5);
  EXPECT_LT(top, 100);
  EXPECT_GT(s.surface.count(10, top, 40, a, fg), 0);
  EXPECT_GT(s.surface.count(10, top + a, 40, a, fg), 0);
  EXPECT_EQ(s.surface.count(0, top + 2 * a, 400, 60, fg), 0);
}

TEST(GtkLabel, AlignsByXalign) {
  StyledSurface s;
  const unsigned long fg = s.rgb(testing::kFg);
  auto label = s.make<GtkLabel>(0, 0, 200, 20);
  label.text = "ab";
  const int w = XTextWidth(s.font(), "ab", 2);
  label.xalign = 1.0;
  label.draw();
  // The text ends 2 pixels in from x2: nothing left of 200 - w - 2.
  EXPECT_EQ(s.surface.count(0, 0, 200 - w - 2, 20, fg), 0);
  EXPECT_GT(s.surface.count(200 - w - 2, 0, w, 20, fg), 0);
  // ... and exactly there: the same pixels as the left-aligned text at 2.
  const auto right = s.surface.pixels(200 - w - 2, 0, w, 20);
  s.surface.clear(255, 255, 255);
  label.xalign = 0.0;
  label.draw();
  EXPECT_EQ(s.surface.pixels(2, 0, w, 20), right);
}

TEST(GtkLabel, HighlightsTheSelectionOfASingleLine) {
  StyledSurface s;
  XFontStruct* font = s.font();
  const unsigned long sel = s.rgb({160, 190, 230});
  auto label = s.make<GtkLabel>(10, 10, 200, 40);
  label.text = "Hello";
  label.selectable = true;
  label.sel_start = 1;
  label.sel_end = 3;
  label.draw();
  const int a = font->ascent + font->descent + 2;
  const int top = 10 + (40 - a) / 2;
  const int left = 12 + XTextWidth(font, "H", 1);
  const int width = XTextWidth(font, "el", 2);
  // The band covers x left..left+width-1 on rows top+1 .. top+a-2, less the
  // glyph pixels painted over it.
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, sel),
            s.surface.count(left, top + 1, width, a - 2, sel));
  EXPECT_EQ(s.surface.count(left, top + 1, width, 1, sel), width);

  // An end past the text is clipped to it.
  s.surface.clear(255, 255, 255);
  label.sel_end = 99;
  label.draw();
  EXPECT_EQ(s.surface.count(left, top + 1, 400 - left, 1, sel),
            XTextWidth(font, "ello", 4));

  // Two wrapped lines: no highlight at all.
  s.surface.clear(255, 255, 255);
  label.text = "Hello world";
  label.wrap = true;
  label.x2 = label.x1 + 60;
  label.draw();
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, sel), 0);
}

TEST(GtkLabel, InsensitiveTextIsGrey) {
  StyledSurface s;
  auto label = s.make<GtkLabel>(10, 10, 200, 30);
  label.sensitive = false;
  label.draw();
  EXPECT_GT(s.surface.count(0, 0, 400, 300, s.rgb({140, 140, 140})), 0);
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, s.rgb(testing::kFg)), 0);

  s.surface.clear(255, 255, 255);
  label.visible = false;
  label.draw();
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, s.rgb({255, 255, 255})), 400 * 300);
}

}  // namespace
}  // namespace torvane
