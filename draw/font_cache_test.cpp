// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "draw/font_cache.h"

#include "draw/testutil.h"

namespace xf {
namespace {

using torvane::testing::test_display;
using torvane::testing::xlib_calls;

TEST(LoadFontCached, EmptyNameIsNullWithoutAskingTheServer) {
  const int before = xlib_calls().load_font;
  EXPECT_EQ(load_font_cached(test_display(), ""), nullptr);
  EXPECT_EQ(xlib_calls().load_font, before);
}

TEST(LoadFontCached, LoadsEachNameOncePerDisplay) {
  Display* d = test_display();
  const int before = xlib_calls().load_font;
  XFontStruct* font = load_font_cached(d, "-misc-fixed-medium-r-normal--13-*");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->ascent + font->descent, 13);
  EXPECT_EQ(load_font_cached(d, "-misc-fixed-medium-r-normal--13-*"), font);
  EXPECT_EQ(xlib_calls().load_font, before + 1);

  XFontStruct* fixed = load_font_cached(d, "fixed");
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(xlib_calls().load_font, before + 2);

  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(load_font_cached(other, "fixed"), nullptr);
  EXPECT_EQ(xlib_calls().load_font, before + 3);
  // The cache keeps the font; the connection stays open for it.
}

TEST(LoadFontCached, FailedLoadIsRetried) {
  Display* d = test_display();
  const int before = xlib_calls().load_font;
  EXPECT_EQ(load_font_cached(d, "-no-such-font-*"), nullptr);
  EXPECT_EQ(load_font_cached(d, "-no-such-font-*"), nullptr);
  EXPECT_EQ(xlib_calls().load_font, before + 2);
}

}  // namespace
}  // namespace xf
