// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "draw/shapes.h"

#include "draw/testutil.h"

namespace xf {
namespace {

using torvane::SStyle;
using torvane::testing::Surface;

constexpr int kWhite[] = {255, 255, 255};

class ShapesTest : public ::testing::Test {
 protected:
  ShapesTest() : surface_(64, 48) {
    surface_.clear(kWhite[0], kWhite[1], kWhite[2]);
    style_.bg = surface_.rgb(200, 0, 0);
    style_.border = surface_.rgb(0, 0, 200);
    white_ = surface_.rgb(255, 255, 255);
  }
  void fill(int x1, int y1, int x2, int y2) {
    fill_rounded_rect(surface_.display(), surface_.pixmap(), surface_.gc(),
                      style_, x1, y1, x2, y2);
  }
  void outline(int x1, int y1, int x2, int y2) {
    draw_rounded_outline(surface_.display(), surface_.pixmap(), surface_.gc(),
                         style_, x1, y1, x2, y2);
  }
  int line_width() {
    XGCValues v;
    XGetGCValues(surface_.display(), surface_.gc(), GCLineWidth, &v);
    return v.line_width;
  }

  Surface surface_;
  SStyle style_;
  unsigned long white_;
};

TEST_F(ShapesTest, SixteenSquareWithRadiusEightFillsSquareButOutlinesRound) {
  style_.radius = 8;
  fill(10, 10, 26, 26);
  EXPECT_EQ(surface_.count(10, 10, 16, 16, style_.bg), 256);
  EXPECT_EQ(surface_.count(9, 9, 18, 18, style_.bg), 256);  // nothing outside

  surface_.clear(255, 255, 255);
  outline(10, 10, 26, 26);
  // The corners stay clear: the outline is four quarter circles.
  EXPECT_EQ(surface_.pixel(10, 10), white_);
  EXPECT_EQ(surface_.pixel(26, 26), white_);
  EXPECT_EQ(surface_.pixel(10, 26), white_);
  EXPECT_EQ(surface_.pixel(26, 10), white_);
  // The circle of radius 8 about (18, 18) meets the edges at their middles
  // and passes near (12, 12) at 45 degrees.
  EXPECT_EQ(surface_.pixel(18, 10), style_.border);
  EXPECT_EQ(surface_.pixel(10, 18), style_.border);
  EXPECT_GT(surface_.count(11, 11, 3, 3, style_.border), 0);
}

TEST_F(ShapesTest, RoundedFillLeavesTheCornersOut) {
  style_.radius = 5;
  fill(4, 4, 44, 24);
  EXPECT_EQ(surface_.pixel(4, 4), white_);
  EXPECT_EQ(surface_.pixel(43, 4), white_);
  EXPECT_EQ(surface_.pixel(4, 23), white_);
  EXPECT_EQ(surface_.pixel(43, 23), white_);
  EXPECT_EQ(surface_.pixel(24, 4), style_.bg);   // top edge, middle
  EXPECT_EQ(surface_.pixel(4, 14), style_.bg);   // left edge, middle
  EXPECT_EQ(surface_.pixel(24, 14), style_.bg);  // centre
  // Nothing beyond x2 - 1 and y2 - 1.
  EXPECT_EQ(surface_.count(44, 4, 1, 20, style_.bg), 0);
  EXPECT_EQ(surface_.count(4, 24, 40, 1, style_.bg), 0);
}

TEST_F(ShapesTest, RoundedOutlineHasFourEdgesAndFourCorners) {
  style_.radius = 5;
  outline(4, 4, 44, 24);
  // The middle of each edge, on x1, y1, x2 and y2.
  EXPECT_EQ(surface_.pixel(24, 4), style_.border);
  EXPECT_EQ(surface_.pixel(44, 14), style_.border);
  EXPECT_EQ(surface_.pixel(4, 14), style_.border);
  EXPECT_EQ(surface_.pixel(24, 24), style_.border);
  // Each corner is cut off by its own quarter circle, which passes close to
  // the corner at 45 degrees and leaves the corner point itself clear.
  struct Corner {
    int x, y;  // the corner point
    int dx, dy;  // towards the inside
  };
  const Corner corners[] = {
      {4, 4, 1, 1}, {44, 4, -1, 1}, {44, 24, -1, -1}, {4, 24, 1, -1}};
  for (const Corner& c : corners) {
    EXPECT_EQ(surface_.pixel(c.x, c.y), white_) << c.x << "," << c.y;
    int near = 0;
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        near += surface_.pixel(c.x + i * c.dx, c.y + j * c.dy) == style_.border;
      }
    }
    EXPECT_GT(near, 0) << c.x << "," << c.y;
  }
}

TEST_F(ShapesTest, SquareFillCoversExactlyTheRectangle) {
  for (int radius : {0, -3, 10}) {  // 10: 2r is not below the height
    surface_.clear(255, 255, 255);
    style_.radius = radius;
    fill(10, 10, 30, 20);
    EXPECT_EQ(surface_.count(10, 10, 20, 10, style_.bg), 200) << radius;
    EXPECT_EQ(surface_.count(0, 0, 64, 48, style_.bg), 200) << radius;
  }
}

TEST_F(ShapesTest, SquareOutlineDrawsTheCornersAndKeepsTheLineWidth) {
  XSetLineAttributes(surface_.display(), surface_.gc(), 5, LineSolid, CapButt,
                     JoinMiter);
  style_.radius = 0;
  style_.line_width = 1;
  outline(10, 10, 30, 20);
  EXPECT_EQ(surface_.pixel(10, 10), style_.border);
  EXPECT_EQ(surface_.pixel(30, 20), style_.border);
  EXPECT_EQ(surface_.pixel(20, 15), white_);
  // The outline is the rectangle's 21 x 11 frame: 2 * 21 + 2 * 9 pixels.
  EXPECT_EQ(surface_.count(0, 0, 64, 48, style_.border), 60);
  EXPECT_EQ(line_width(), 1);

  style_.radius = 4;
  style_.line_width = 3;
  outline(10, 10, 30, 20);
  EXPECT_EQ(line_width(), 3);
}

TEST_F(ShapesTest, PolishedIsFillThenOutline) {
  style_.radius = 4;
  draw_polished(surface_.display(), surface_.pixmap(), surface_.gc(), style_, 8,
                8, 48, 32);
  EXPECT_EQ(surface_.pixel(28, 20), style_.bg);
  EXPECT_EQ(surface_.pixel(28, 8), style_.border);
  EXPECT_EQ(surface_.pixel(8, 20), style_.border);
  EXPECT_EQ(surface_.pixel(28, 32), style_.border);  // outline on y2
  EXPECT_EQ(surface_.pixel(8, 8), white_);
}

TEST_F(ShapesTest, ShellFillsWithTheCurrentForeground) {
  const unsigned long green = surface_.rgb(0, 160, 0);
  XSetForeground(surface_.display(), surface_.gc(), green);
  draw_shell(surface_.display(), surface_.pixmap(), surface_.gc(), 5, 6, 20,
             21);
  EXPECT_EQ(surface_.count(5, 6, 15, 15, green), 225);
  EXPECT_EQ(surface_.count(0, 0, 64, 48, green), 225);
}

}  // namespace
}  // namespace xf
