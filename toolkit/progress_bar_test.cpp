// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/progress_bar.h"

#include "toolkit/testutil.h"
#include "toolkit/widget.h"

namespace torvane {
namespace {

using testing::StyledSurface;

constexpr Srgb kTrough{225, 225, 225};
constexpr Srgb kBar{52, 101, 164};
constexpr Srgb kBarOff{150, 150, 150};

GtkProgressBar make_bar(StyledSurface& s, int x, int y, int width, int height) {
  GtkProgressBar bar;
  place(bar, s.surface.display(), s.surface.screen(), s.surface.pixmap(),
        s.surface.gc(), &s.manager, x, y, width, height);
  bar.trough_rgb = kTrough;
  bar.bar_rgb = kBar;
  bar.bar_insensitive_rgb = kBarOff;
  return bar;
}

// The bar's pixels on a row above the text: where it starts and how wide.
struct BarRun {
  int start = -1;
  int width = 0;
};
BarRun bar_run(StyledSurface& s, const GtkProgressBar& bar, Srgb colour) {
  const unsigned long p = s.rgb(colour);
  BarRun run;
  const int y = bar.y1 + 3;
  for (int x = bar.x1; x <= bar.x2; ++x) {
    if (s.surface.pixel(x, y) != p) continue;
    if (run.start < 0) run.start = x;
    ++run.width;
  }
  return run;
}

TEST(GtkProgressBar, FillWidthFollowsTheFraction) {
  struct Case {
    double fraction;
    bool inverted;
    int start;  // bar from x = 50, 204 wide: 200 inside
    int width;
  };
  const Case cases[] = {
      {0.45, false, 52, 90}, {0.45, true, 254 - 90 - 2, 90},
      {1.0, false, 52, 200}, {0.004, false, -1, 0},  // int(0.8) is 0
      {0.0, false, -1, 0},   {-0.5, false, -1, 0},
  };
  for (const Case& c : cases) {
    StyledSurface s;
    GtkProgressBar bar = make_bar(s, 50, 40, 204, 24);
    bar.fraction = c.fraction;
    bar.inverted = c.inverted;
    bar.draw();
    const BarRun run = bar_run(s, bar, kBar);
    EXPECT_EQ(run.start, c.start) << c.fraction;
    EXPECT_EQ(run.width, c.width) << c.fraction;
    // The trough shows in the rest of the inside.
    EXPECT_EQ(s.surface.count(52, 43, 200, 1, s.rgb(kTrough)), 200 - c.width)
        << c.fraction;
  }
}

TEST(GtkProgressBar, InsensitiveBarUsesItsOwnColour) {
  StyledSurface s;
  GtkProgressBar bar = make_bar(s, 50, 40, 204, 24);
  bar.fraction = 0.5;
  bar.sensitive = false;
  bar.draw();
  EXPECT_EQ(bar_run(s, bar, kBarOff).width, 100);
  EXPECT_EQ(bar_run(s, bar, kBar).width, 0);
}

TEST(GtkProgressBar, PulseBlockWidth) {
  struct Case {
    int inner;
    double pos;
    int start;
    int width;
  };
  const Case cases[] = {
      {40, 0.0, 52, 10},  {54, 0.0, 52, 10},       {55, 1.0, 52 + 44, 11},
      {100, 0.0, 52, 20}, {100, 0.5, 52 + 40, 20}, {100, 1.0, 52 + 80, 20},
  };
  for (const Case& c : cases) {
    StyledSurface s;
    GtkProgressBar bar = make_bar(s, 50, 40, c.inner + 4, 24);
    bar.pulse_mode = true;
    bar.pulse_pos = c.pos;
    bar.fraction = 0.9;  // ignored in pulse mode
    bar.show_text = true;
    bar.draw();
    const BarRun run = bar_run(s, bar, kBar);
    EXPECT_EQ(run.start, c.start) << c.inner << " at " << c.pos;
    EXPECT_EQ(run.width, c.width) << c.inner << " at " << c.pos;
    // No text in pulse mode.
    EXPECT_EQ(s.surface.count(0, 0, 400, 300, s.rgb(testing::kFg)), 0);
  }
}

// Draws a bar and returns its pixels, for comparing what two bars show.
std::vector<unsigned long> shown(double fraction, bool use_text,
                                 const char* text) {
  StyledSurface s;
  GtkProgressBar bar = make_bar(s, 10, 10, 204, 24);
  bar.fraction = fraction;
  bar.show_text = true;
  bar.use_text = use_text;
  bar.text = text;
  bar.draw();
  return s.surface.pixels(10, 10, 204, 24);
}

TEST(GtkProgressBar, TextIsThePercentageUnlessATextIsUsed) {
  EXPECT_EQ(shown(0.0, false, "ready"), shown(0.0, true, "0%"));
  EXPECT_NE(shown(0.0, true, "ready"), shown(0.0, true, "0%"));
  // An empty text falls back to the percentage.
  EXPECT_EQ(shown(0.0, true, ""), shown(0.0, true, "0%"));
}

TEST(GtkProgressBar, PercentageIsRounded) {
  struct Case {
    double fraction;
    const char* text;
  };
  const Case cases[] = {
      {0.45, "45%"}, {0.995, "100%"}, {0.994, "99%"}, {0.004, "0%"}};
  for (const Case& c : cases) {
    EXPECT_EQ(shown(c.fraction, false, "ignored"),
              shown(c.fraction, true, c.text))
        << c.fraction;
  }
}

}  // namespace
}  // namespace torvane
