// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "draw/color_cache.h"

#include <unistd.h>

#include <cstdio>

#include "draw/testutil.h"

namespace xf {
namespace {

using torvane::testing::test_display;
using torvane::testing::xlib_calls;

struct Request {
  int r, g, b;
  unsigned short red, green, blue;  // as XAllocColor must see them
};

TEST(AllocColorCached, AsksForEachChannelInTheHighByte) {
  const Request cases[] = {
      {255, 255, 255, 0xFF00, 0xFF00, 0xFF00},
      {0, 0, 0, 0, 0, 0},
      {0x12, 0x80, 0x01, 0x1200, 0x8000, 0x0100},
      // Only the low 8 bits of each channel count.
      {0x1FE, 0x100, -1, 0xFE00, 0x0000, 0xFF00},
  };
  Display* d = test_display();
  for (const Request& c : cases) {
    // No other test of this program asks for these colours.
    const int before = xlib_calls().alloc_color;
    alloc_color_cached(d, DefaultScreen(d), c.r, c.g, c.b);
    ASSERT_EQ(xlib_calls().alloc_color, before + 1);
    const XColor& sent = xlib_calls().last_color;
    EXPECT_EQ(sent.red, c.red) << c.r;
    EXPECT_EQ(sent.green, c.green) << c.g;
    EXPECT_EQ(sent.blue, c.blue) << c.b;
    EXPECT_EQ(sent.flags, DoRed | DoGreen | DoBlue);
  }
}

TEST(AllocColorCached, GivesTheTrueColorPixel) {
  Display* d = test_display();
  ASSERT_EQ(DefaultDepth(d, DefaultScreen(d)), 24);
  EXPECT_EQ(alloc_color_cached(d, DefaultScreen(d), 0x12, 0x34, 0x56),
            0x123456ul);
  EXPECT_EQ(alloc_color_cached(d, DefaultScreen(d), 0xFE, 0xFD, 0xFC),
            0xFEFDFCul);
}

TEST(AllocColorCached, AsksTheServerOncePerDisplayAndColour) {
  Display* d = test_display();
  const int s = DefaultScreen(d);
  const int before = xlib_calls().alloc_color;
  const unsigned long first = alloc_color_cached(d, s, 11, 22, 33);
  EXPECT_EQ(xlib_calls().alloc_color, before + 1);
  EXPECT_EQ(alloc_color_cached(d, s, 11, 22, 33), first);
  // Channels are masked before the lookup, so this is the same colour.
  EXPECT_EQ(alloc_color_cached(d, s, 11 + 256, 22, 33), first);
  EXPECT_EQ(xlib_calls().alloc_color, before + 1);

  alloc_color_cached(d, s, 11, 22, 34);
  EXPECT_EQ(xlib_calls().alloc_color, before + 2);

  // Another screen of the same connection is another cache key.
  ASSERT_GE(ScreenCount(d), 2) << "with_xvfb.py starts two screens";
  const int second = s == 0 ? 1 : 0;
  alloc_color_cached(d, second, 11, 22, 33);
  EXPECT_EQ(xlib_calls().alloc_color, before + 3);
  EXPECT_EQ(alloc_color_cached(d, second, 11, 22, 33),
            alloc_color_cached(d, second, 11, 22, 33));
  EXPECT_EQ(xlib_calls().alloc_color, before + 3);

  // Another connection is another cache key.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(alloc_color_cached(other, DefaultScreen(other), 11, 22, 33), first);
  EXPECT_EQ(xlib_calls().alloc_color, before + 4);
  XCloseDisplay(other);
}

TEST(AllocColorCached, FailureGivesBlackAndIsNotCached) {
  Display* d = test_display();
  const int s = DefaultScreen(d);
  xlib_calls().fail_alloc_color = true;
  EXPECT_EQ(alloc_color_cached(d, s, 200, 100, 50), BlackPixel(d, s));
  xlib_calls().fail_alloc_color = false;
  const int before = xlib_calls().alloc_color;
  EXPECT_EQ(alloc_color_cached(d, s, 200, 100, 50), 0xC86432ul);
  EXPECT_EQ(xlib_calls().alloc_color, before + 1);
}

// Returns whether (r, g, b) was answered from the cache.
bool cached(Display* d, int r, int g, int b) {
  const int before = xlib_calls().alloc_color;
  alloc_color_cached(d, DefaultScreen(d), r, g, b);
  return xlib_calls().alloc_color == before;
}

// In a process of its own, so that the table starts empty.
int fill_past_the_limit() {
  Display* d = test_display();
  // 1537 distinct colours: all of them are kept.
  for (int i = 0; i < 1537; ++i) {
    if (cached(d, 1, i >> 8, i & 0xFF)) return 1;
  }
  if (!cached(d, 1, 0, 0) || !cached(d, 1, 1536 >> 8, 1536 & 0xFF)) return 2;
  // The next new colour finds more than 1536 in use and empties the table
  // before it is stored.
  if (cached(d, 2, 0, 0)) return 3;
  if (!cached(d, 2, 0, 0)) return 4;
  if (cached(d, 1, 0, 0)) return 5;
  if (cached(d, 1, 1536 >> 8, 1536 & 0xFF)) return 6;
  return 0;
}

TEST(AllocColorCachedDeathTest, EmptiesTheTableAfter1537Colours) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(fill_past_the_limit()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace xf
