// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/style_manager.h"

#include <string>

#include "draw/color_cache.h"
#include "draw/font_cache.h"
#include "toolkit/testutil.h"

namespace torvane {
namespace {

using testing::kFixed13;
using testing::test_display;
using testing::xlib_calls;

// A manager with no styles. Only the display and screen are set, which is all that allocating
// colours and loading fonts takes.
SStyle_Manager make_manager() {
  SStyle_Manager m;
  m.display = test_display();
  m.screen = DefaultScreen(m.display);
  return m;
}

// Registers a style whose radius tells it apart from the others.
// Registers a style; false with `err` set as add_style_ex says.
bool add(SStyle_Manager& m, const std::string& name, int radius,
         const std::string& font, std::string& err) {
  return m.add_style_ex(name, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12},
                        radius, 1, font, err);
}

// For the tests that need a style but not its font: a refused style is reported as a failure, and
// the test goes on.
void add(SStyle_Manager& m, const std::string& name, int radius) {
  std::string err;
  EXPECT_TRUE(add(m, name, radius, kFixed13, err)) << err;
}

// The two names take different ways to the same result: the empty one skips the search, "default"
// is searched for and not found, and both then meet the empty list.
TEST(StyleManager, EmptyManagerResolvesToTheDefaultStyle) {
  SStyle_Manager m = make_manager();
  for (const char* name : {"", "default"}) {
    const SStyle s = m.resolve(name);
    EXPECT_EQ(s.bg, 0u);
    EXPECT_EQ(s.bg_alt, 0u);
    EXPECT_EQ(s.border, 0u);
    EXPECT_EQ(s.fg, 0u);
    EXPECT_EQ(s.radius, 0);
    EXPECT_EQ(s.line_width, 1);
    EXPECT_EQ(s.font, nullptr);
    EXPECT_EQ(s.name, "");
  }
  EXPECT_EQ(m.find_style_index(""), -1);
}

TEST(StyleManager, RegistersColoursShapeAndFont) {
  SStyle_Manager m = make_manager();
  Display* d = m.display;
  std::string err;
  ASSERT_TRUE(m.add_style_ex("dark", {18, 42, 58}, {10, 26, 38},
                             {210, 235, 245}, {120, 220, 255}, 8, 2, kFixed13,
                             err))
      << err;
  ASSERT_EQ(m.styles.size(), 1u);
  const SStyle s = m.resolve("dark");
  // Asking the colour cache for the same RGB again gives the pixel to expect. The four colours
  // differ, so a swapped pair of fields would show.
  EXPECT_EQ(s.bg, xf::alloc_color_cached(d, m.screen, 18, 42, 58));
  EXPECT_EQ(s.bg_alt, xf::alloc_color_cached(d, m.screen, 10, 26, 38));
  EXPECT_EQ(s.border, xf::alloc_color_cached(d, m.screen, 210, 235, 245));
  EXPECT_EQ(s.fg, xf::alloc_color_cached(d, m.screen, 120, 220, 255));
  EXPECT_EQ(s.radius, 8);
  EXPECT_EQ(s.line_width, 2);
  // The font of that name in its Unicode encoding.
  EXPECT_EQ(s.font, xf::load_font_cached(
                        d, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1"));
  EXPECT_EQ(s.name, "dark");
}

TEST(StyleManager, UnregisteredAndEmptyNamesGiveTheCurrentStyle) {
  SStyle_Manager m = make_manager();
  add(m, "default", 1);
  add(m, "dark", 2);
  // "nope" is not registered, so `current`, still 0, picks "default" with radius 1.
  EXPECT_EQ(m.resolve("nope").radius, 1);
  m.current = m.find_style_index("dark");
  EXPECT_EQ(m.current, 1);
  EXPECT_EQ(m.resolve("").radius, 2);
  EXPECT_EQ(m.resolve("nope").radius, 2);
  EXPECT_EQ(m.resolve("default").radius, 1);
  EXPECT_EQ(m.find_style_index("Dark"), -1);  // names match byte for byte
}

TEST(StyleManager, OutOfRangeCurrentFallsBackToTheFirstStyle) {
  // With two styles the valid indexes are 0 and 1: 2 is the first one past the end, 5 lies well
  // beyond it and -1 below the start. resolve also writes the 0 back into `current`.
  for (int current : {5, 2, -1}) {
    SStyle_Manager m = make_manager();
    add(m, "a", 1);
    add(m, "b", 2);
    m.current = current;
    EXPECT_EQ(m.resolve("").radius, 1) << current;
    EXPECT_EQ(m.current, 0) << current;
  }
}

TEST(StyleManager, RepeatedNameKeepsFindingTheFirst) {
  // 3 styles are scanned; 17 go through the index.
  for (int count : {3, 16, 17, 20}) {
    // 16 is the last size that is scanned, since the index takes over only above kScanLimit.
    SStyle_Manager m = make_manager();
    add(m, "twice", 100);
    // Adds count - 2 styles between the two called "twice", so the total is `count`: for 3 there
    // is only s1, at index 1.
    for (int i = 1; i < count - 1; ++i) add(m, "s" + std::to_string(i), i);
    add(m, "twice", 200);
    ASSERT_EQ(m.styles.size(), static_cast<std::size_t>(count));
    // Both ways must agree: the scan stops at the first match, and emplace leaves the entry of a
    // name already in the index alone.
    EXPECT_EQ(m.find_style_index("twice"), 0) << count;
    EXPECT_EQ(m.resolve("twice").radius, 100) << count;
    EXPECT_EQ(m.find_style_index("s1"), 1) << count;
    EXPECT_EQ(m.find_style_index("absent"), -1) << count;
  }
}

TEST(StyleManager, MissingFontFallsBackToFixedSilently) {
  SStyle_Manager m = make_manager();
  std::string err;
  // The name starts with a dash, so its Unicode form is tried first, then the name itself, and
  // only then "fixed". The empty name below goes straight to "fixed".
  EXPECT_TRUE(add(m, "a", 1, "-no-such-foundry-font-*", err)) << err;
  EXPECT_TRUE(add(m, "b", 1, "", err)) << err;
  EXPECT_EQ(err, "");
  XFontStruct* fixed = xf::load_font_cached(m.display, "fixed");
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(m.resolve("a").font, fixed);
  EXPECT_EQ(m.resolve("b").font, fixed);
}

TEST(StyleManager, NoLoadableFontReportsAndRegistersNothing) {
  struct Case {
    const char* font;
    const char* message;
  };
  const Case cases[] = {
      {"-none-*", "Failed to load any font (tried: -none-*, fixed, helvetica)"},
      {"", "Failed to load any font (tried: fixed, helvetica)"},
  };
  // These names are refused until the list is cleared at the end of the test.
  xlib_calls().unloadable_fonts = {"-none-*", "fixed", "helvetica"};
  // "fixed" may already sit in the font cache from another test.
  SStyle_Manager m = make_manager();
  m.display = XOpenDisplay(nullptr);
  ASSERT_NE(m.display, nullptr);
  add(m, "first", 1);  // its font loads: the lookups below fall back to it
  for (const Case& c : cases) {
    std::string err;
    ::testing::internal::CaptureStdout();
    // The failure returns before the style is appended or indexed, so the checks below find the
    // manager as it was.
    EXPECT_FALSE(add(m, "broken", 9, c.font, err));
    // The toolkit itself prints nothing; the programs print the reason.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(m.styles.size(), 1u);
    EXPECT_EQ(m.find_style_index("broken"), -1);
    // The radius is 1, from the current style "first", and not the 9 the refused style asked for.
    EXPECT_EQ(m.resolve("broken").radius, 1);
  }
  // The list outlives this test; left filled, it would make later tests fail to load their fonts.
  xlib_calls().unloadable_fonts.clear();
}

TEST(StyleManager, UnallocatableColourBecomesBlackAndTheStyleStays) {
  SStyle_Manager m = make_manager();
  // None of these colours is used elsewhere in this file, so no earlier test here has put them in
  // the colour cache. The flag is reset right after the call, before any check can end the test.
  xlib_calls().fail_alloc_color = true;
  std::string err;
  m.add_style_ex("black", {31, 41, 59}, {26, 53, 58}, {97, 93, 23},
                 {84, 62, 64}, 0, 1, kFixed13, err);
  xlib_calls().fail_alloc_color = false;
  ASSERT_EQ(m.find_style_index("black"), 0);
  const unsigned long black = BlackPixel(m.display, m.screen);
  const SStyle s = m.resolve("black");
  EXPECT_EQ(s.bg, black);
  EXPECT_EQ(s.fg, black);
  EXPECT_NE(s.font, nullptr);
}

}  // namespace
}  // namespace torvane
