// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/scroll_bar.h"

namespace torvane {
namespace {

// A track of 100 pixels from y = 10.
ScrollBar track() {
  ScrollBar b;
  b.x1 = 0, b.y1 = 10, b.x2 = 12, b.y2 = 110;
  return b;
}

TEST(ScrollBar, ThumbGeometry) {
  struct Case {
    ScrollRange range;
    int top, bottom;
  };
  const Case cases[] = {
      {{200, 50, 0}, 10, 35},     // a quarter shown: a quarter of the track
      {{200, 50, 150}, 85, 110},  // at the end: at the bottom
      {{200, 50, 75}, 47, 72},    // half way: 75 * 75 / 150 down, truncated
      {{200, 50, 999}, 85, 110},  // past the end: clamped
      {{10000, 50, 0}, 10, 26},   // never shorter than kMinThumb
      {{10000, 50, 9950}, 94, 110},
      {{40, 50, 0}, 10, 110},     // all shown: the whole track
  };
  const ScrollBar b = track();
  for (const Case& c : cases) {
    int top, bottom;
    b.thumb(c.range, top, bottom);
    EXPECT_EQ(top, c.top) << c.range.total << " " << c.range.first;
    EXPECT_EQ(bottom, c.bottom) << c.range.total << " " << c.range.first;
  }
}

TEST(ScrollBar, PressesPageAndDragsFollowThePointer) {
  ScrollBar b = track();
  ScrollRange r{200, 50, 0};
  EXPECT_FALSE(b.press(20, 50, r));  // beside the track
  EXPECT_TRUE(b.press(6, 100, r));   // below the thumb: a page on
  EXPECT_EQ(r.first, 50);
  EXPECT_TRUE(b.press(6, 12, r));  // above: a page back
  EXPECT_EQ(r.first, 0);
  EXPECT_TRUE(b.press(6, 100, r));
  EXPECT_TRUE(b.press(6, 100, r));
  EXPECT_TRUE(b.press(6, 100, r));
  EXPECT_EQ(r.first, 150);  // never past the end
  r.first = 0;
  EXPECT_TRUE(b.press(6, 20, r));  // on the thumb (10..35): a drag
  EXPECT_TRUE(b.dragging);
  EXPECT_EQ(r.first, 0);
  EXPECT_TRUE(b.drag(20 + 75, r));  // the thumb's top to 85: the end
  EXPECT_EQ(r.first, 150);
  EXPECT_TRUE(b.drag(20 + 37, r));  // half way down the travel of 75
  EXPECT_EQ(r.first, 74);
  EXPECT_FALSE(b.drag(20 + 37, r));  // no move
  EXPECT_TRUE(b.drag(-500, r));
  EXPECT_EQ(r.first, 0);
  EXPECT_TRUE(b.release());
  EXPECT_FALSE(b.release());
  EXPECT_FALSE(b.drag(60, r));
  // Nothing to scroll: the bar takes nothing.
  ScrollRange all{10, 50, 0};
  EXPECT_FALSE(b.press(6, 50, all));
}

TEST(ScrollBar, WheelStepsThreeLinesANotch) {
  const struct {
    ScrollRange range;
    int button;
    int first;
  } cases[] = {
      {{100, 10, 0}, kWheelDown, 3},  {{100, 10, 3}, kWheelUp, 0},
      {{100, 10, 1}, kWheelUp, 0},    {{100, 10, 89}, kWheelDown, 90},
      {{5, 10, 0}, kWheelDown, 0},    {{100, 10, 7}, 1, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wheel_first(c.range, c.button), c.first)
        << c.range.first << " " << c.button;
  }
}

}  // namespace
}  // namespace torvane
