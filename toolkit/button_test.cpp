// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/button.h"

#include "toolkit/testutil.h"

namespace torvane {
namespace {

using testing::StyledSurface;

// One press and one release, with what each should return and the state they should leave.
struct ClickCase {
  const char* what;
  bool sensitive;
  int px, py, pbutton;  // press
  int rx, ry, rbutton;  // release
  bool press_taken;
  bool release_taken;
  int clicks;
  bool still_pressed;
};

// The button covers (20, 10)-(120, 40).
TEST(GtkButton, PressAndRelease) {
  const ClickCase cases[] = {
      {"click", true, 50, 20, 1, 60, 25, 1, true, true, 1, false},
      {"edges count", true, 20, 10, 1, 120, 40, 1, true, true, 1, false},
      {"released outside", true, 50, 20, 1, 121, 25, 1, true, true, 0, false},
      {"released with button 3", true, 50, 20, 1, 50, 20, 3, true, false, 0,
       true},
      {"pressed with button 3", true, 50, 20, 3, 50, 20, 1, false, false, 0,
       false},
      {"pressed outside", true, 19, 20, 1, 50, 20, 1, false, false, 0, false},
      {"insensitive", false, 50, 20, 1, 50, 20, 1, false, false, 0, false},
  };
  StyledSurface s;
  for (const ClickCase& c : cases) {
    // A new button for each case: "released with button 3" leaves its button armed, which must not
    // carry over.
    auto b = s.make<GtkButton>(20, 10, 100, 30);
    b.sensitive = c.sensitive;
    // Not 0, so that response_pending must be set by a click and by nothing else.
    b.response_id = 7;
    int clicks = 0;
    b.clicked = [&] { ++clicks; };
    EXPECT_EQ(b.on_button_press(c.px, c.py, c.pbutton), c.press_taken)
        << c.what;
    // Focus comes with an accepted press, whatever the release does later.
    EXPECT_EQ(b.has_focus, c.press_taken) << c.what;
    EXPECT_EQ(b.on_button_release(c.rx, c.ry, c.rbutton), c.release_taken)
        << c.what;
    EXPECT_EQ(clicks, c.clicks) << c.what;
    EXPECT_EQ(b.response_pending, c.clicks == 1) << c.what;
    EXPECT_EQ(b.pressed, c.still_pressed) << c.what;
  }
}

TEST(GtkButton, ResponseIdIsRecordedOnClick) {
  StyledSurface s;
  auto b = s.make<GtkButton>(0, 0, 50, 20);
  EXPECT_EQ(b.text, "Button");
  // Without an id and without a callback a click is still taken.
  ASSERT_TRUE(b.on_button_press(5, 5, 1));
  ASSERT_TRUE(b.on_button_release(5, 5, 1));
  // response_id is still 0 here, so the click left no response.
  EXPECT_FALSE(b.response_pending);

  // A negative id is recorded like a positive one; only 0 means none.
  b.response_id = -3;
  ASSERT_TRUE(b.on_button_press(5, 5, 1));
  ASSERT_TRUE(b.on_button_release(5, 5, 1));
  EXPECT_TRUE(b.response_pending);
  EXPECT_EQ(b.last_response, -3);
}

TEST(GtkButton, HiddenButtonIgnoresPressesAndCancelsAClick) {
  StyledSurface s;
  auto b = s.make<GtkButton>(0, 0, 50, 20);
  int clicks = 0;
  b.clicked = [&] { ++clicks; };
  b.visible = false;
  EXPECT_FALSE(b.on_button_press(5, 5, 1));
  b.visible = true;
  ASSERT_TRUE(b.on_button_press(5, 5, 1));
  b.visible = false;  // hidden while armed
  // The release is still taken and disarms the button, but it does not count as a click while
  // hidden.
  EXPECT_TRUE(b.on_button_release(5, 5, 1));
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(b.pressed);
}

TEST(GtkButton, FaceIsBgAndBgAltWhilePressed) {
  StyledSurface s;
  const unsigned long bg = s.rgb(testing::kBg);
  const unsigned long bg_alt = s.rgb(testing::kBgAlt);
  const unsigned long border = s.rgb(testing::kBorder);
  auto b = s.make<GtkButton>(20, 10, 100, 30);
  b.draw();
  // Both points lie clear of the outline, the rounded corners and the centred caption.
  EXPECT_EQ(s.surface.pixel(30, 15), bg);
  EXPECT_EQ(s.surface.pixel(110, 35), bg);
  EXPECT_EQ(s.surface.pixel(70, 10), border);                  // outline
  EXPECT_EQ(s.surface.pixel(20, 10), s.rgb({255, 255, 255}));  // round corner
  // 101 x 31, because the outline runs along x2 and y2 too: columns 20 to 120, rows 10 to 40.
  EXPECT_EQ(s.surface.count(20, 10, 101, 31, bg_alt), 0);

  ASSERT_TRUE(b.on_button_press(50, 20, 1));
  b.draw();
  EXPECT_EQ(s.surface.pixel(30, 15), bg_alt);
  // No bg pixel is left, so the pressed face has covered the whole earlier one.
  EXPECT_EQ(s.surface.count(20, 10, 101, 31, bg), 0);
  // The focus frame at (x1 + 3, y1 + 3), 94 x 24.
  EXPECT_EQ(s.surface.pixel(23, 13), border);
  // The far corner of the focus frame: 23 + 94 = 117 and 13 + 24 = 37.
  EXPECT_EQ(s.surface.pixel(117, 37), border);
  // One pixel further in the face shows again, so the frame is one pixel thick.
  EXPECT_EQ(s.surface.pixel(24, 14), bg_alt);
}

TEST(GtkButton, CaptionIsCentredAndGreyWhenInsensitive) {
  StyledSurface s;
  const unsigned long fg = s.rgb(testing::kFg);
  const unsigned long grey = s.rgb({140, 140, 140});
  XFontStruct* font = s.font();
  auto b = s.make<GtkButton>(20, 10, 100, 30);
  b.text = "OK";
  b.draw();
  // The expected place is worked out from the font's own metrics, so the test holds for whichever
  // font is loaded. With an ascent of 11 and a descent of 2, for example, the baseline is 10 + 39
  // / 2 = 29.
  const int w = XTextWidth(font, "OK", 2);
  const int x = 20 + (100 - w) / 2;
  const int baseline = 10 + (30 + font->ascent - font->descent) / 2;
  const int inside =
      s.surface.count(x, baseline - font->ascent, w, font->ascent + 1, fg);
  EXPECT_GT(inside, 0);
  // The whole surface has no more fg pixels than the expected text area, so nothing of the caption
  // lies outside it.
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, fg), inside);

  b.sensitive = false;
  // Drawn over the first picture without clearing it: the new face must cover the old caption, or
  // fg pixels would remain.
  b.draw();
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, fg), 0);
  // The same number of pixels, now grey: the caption changes its colour but not its shape.
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, grey), inside);
  EXPECT_FALSE(b.on_button_press(50, 20, 1));
}

TEST(GtkButton, DefaultButtonHasAnInnerFrame) {
  StyledSurface s;
  const unsigned long border = s.rgb(testing::kBorder);
  auto b = s.make<GtkButton>(20, 10, 100, 30);
  // Without a caption, only the frames and the face are left to look at.
  b.text = "";
  b.is_default = true;
  b.draw();
  // (x1 + 1, y1 + 1), 98 x 28.
  EXPECT_EQ(s.surface.pixel(21, 20), border);
  // The right and bottom sides: 21 + 98 = 119 and 11 + 28 = 39.
  EXPECT_EQ(s.surface.pixel(119, 20), border);
  EXPECT_EQ(s.surface.pixel(70, 39), border);
  // Just inside the left side the face is back.
  EXPECT_EQ(s.surface.pixel(22, 20), s.rgb(testing::kBg));
}

}  // namespace
}  // namespace torvane
