// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/check_button.h"

#include <string>

#include "toolkit/testutil.h"

namespace torvane {
namespace {

using testing::StyledSurface;

// Records the callbacks in the order they come.
struct Calls {
  std::string log;
  void attach(GtkCheckButton& c) {
    c.toggled = [this](bool on) { log += on ? "T" : "F"; };
    c.clicked = [this] { log += "c"; };
  }
};

TEST(GtkCheckButton, Defaults) {
  StyledSurface s;
  auto c = s.make<GtkCheckButton>(0, 0, 120, 24);
  EXPECT_EQ(c.type_name, "GtkCheckButton");
  EXPECT_EQ(c.text, "Check me");
  EXPECT_FALSE(c.active);
  EXPECT_FALSE(c.inconsistent);
  EXPECT_EQ(c.box_position, 0);
}

TEST(GtkCheckButton, SetActive) {
  StyledSurface s;
  auto c = s.make<GtkCheckButton>(0, 0, 120, 24);
  Calls calls;
  calls.attach(c);
  c.set_active(false);  // no change: nothing
  EXPECT_EQ(calls.log, "");
  c.set_active(true);
  c.set_active(true);
  EXPECT_EQ(calls.log, "T");
  EXPECT_TRUE(c.active);

  // On an inconsistent box a change clears the dash; a no-op keeps it.
  c.inconsistent = true;
  c.set_active(true);
  EXPECT_TRUE(c.inconsistent);
  c.set_active(false);
  EXPECT_FALSE(c.inconsistent);
  EXPECT_EQ(calls.log, "TF");
}

TEST(GtkCheckButton, ClickTogglesThenReportsTheClick) {
  StyledSurface s;
  auto c = s.make<GtkCheckButton>(10, 10, 120, 24);
  Calls calls;
  calls.attach(c);
  c.inconsistent = true;
  ASSERT_TRUE(c.on_button_press(15, 20, 1));
  EXPECT_TRUE(c.has_focus);
  ASSERT_TRUE(c.on_button_release(130, 34, 1));  // the far corner
  EXPECT_EQ(calls.log, "Tc");
  EXPECT_TRUE(c.active);
  EXPECT_FALSE(c.inconsistent);

  ASSERT_TRUE(c.on_button_press(15, 20, 1));
  ASSERT_TRUE(c.on_button_release(15, 20, 1));
  EXPECT_EQ(calls.log, "TcFc");

  // Released outside: taken, but no toggle.
  ASSERT_TRUE(c.on_button_press(15, 20, 1));
  EXPECT_TRUE(c.on_button_release(200, 20, 1));
  EXPECT_EQ(calls.log, "TcFc");
  // A release with another button leaves it armed.
  ASSERT_TRUE(c.on_button_press(15, 20, 1));
  EXPECT_FALSE(c.on_button_release(15, 20, 2));
  EXPECT_TRUE(c.pressed);

  c.sensitive = false;
  c.pressed = false;
  EXPECT_FALSE(c.on_button_press(15, 20, 1));
}

// The box is 15 x 15 at (bx, by); the mark is drawn about its centre.
class CheckMarkTest : public ::testing::Test {
 protected:
  CheckMarkTest() : box(s.make<GtkCheckButton>(20, 30, 150, 25)) {
    box.text = "";
    fg = s.rgb(testing::kFg);
    white = s.rgb({255, 255, 255});
  }
  int bx() const { return box.box_position == 1 ? box.x2 - 17 : box.x1 + 2; }
  int by() const { return box.y1 + (25 - 15) / 2; }
  int cx() const { return (2 * bx() + 15) / 2; }
  int cy() const { return (2 * by() + 15) / 2; }
  // fg pixels strictly inside the box frame.
  int marks() { return s.surface.count(bx() + 1, by() + 1, 14, 14, fg); }

  StyledSurface s;
  GtkCheckButton box;
  unsigned long fg = 0;
  unsigned long white = 0;
};

TEST_F(CheckMarkTest, EmptyBoxIsFramedAndFilled) {
  box.draw();
  EXPECT_EQ(s.surface.count(bx() + 1, by() + 1, 14, 14, white), 14 * 14);
  const unsigned long border = s.rgb(testing::kBorder);
  EXPECT_EQ(s.surface.pixel(bx(), by()), border);
  EXPECT_EQ(s.surface.pixel(bx() + 15, by() + 15), border);
}

TEST_F(CheckMarkTest, ActiveBoxShowsATick) {
  box.active = true;
  box.draw();
  // Both segments: down to (cx - 1, cy + 5), then up to (cx + 5, cy - 5).
  EXPECT_EQ(s.surface.pixel(cx() - 3, cy() + 2), fg);
  EXPECT_EQ(s.surface.pixel(cx() - 1, cy() + 4), fg);
  EXPECT_EQ(s.surface.pixel(cx() + 2, cy()), fg);
  EXPECT_EQ(s.surface.pixel(cx() + 4, cy() - 4), fg);
  // Nothing top-left or bottom-right of the tick.
  EXPECT_EQ(s.surface.count(bx() + 1, by() + 1, 4, 4, fg), 0);
  EXPECT_EQ(s.surface.count(bx() + 11, by() + 11, 4, 4, fg), 0);
  // The mark is drawn 2 wide, and the GC is left at width 1.
  XGCValues v;
  XGetGCValues(s.surface.display(), s.surface.gc(), GCLineWidth, &v);
  EXPECT_EQ(v.line_width, 1);
}

TEST_F(CheckMarkTest, InconsistentBoxShowsADashInsteadOfTheTick) {
  box.active = true;
  box.inconsistent = true;
  box.draw();
  // A 2-wide line with butt caps stops just short of its end point.
  for (int x = bx() + 3; x < bx() + 12; ++x) {
    EXPECT_EQ(s.surface.pixel(x, cy()), fg) << x;
  }
  EXPECT_EQ(s.surface.pixel(cx() + 4, cy() - 4), white);
  EXPECT_EQ(s.surface.pixel(cx() - 1, cy() + 4), white);
}

TEST_F(CheckMarkTest, BoxOnTheRightAndLabelOnTheLeft) {
  box.box_position = 1;
  box.text = "Label";
  box.active = true;
  box.draw();
  EXPECT_EQ(bx(), 153);
  EXPECT_GT(marks(), 0);
  // The frame runs from x2 - 17 to x2 - 2.
  const unsigned long border = s.rgb(testing::kBorder);
  EXPECT_EQ(s.surface.pixel(153, by() + 7), border);
  EXPECT_EQ(s.surface.pixel(168, by() + 7), border);
  EXPECT_EQ(s.surface.pixel(152, by() + 7), white);
  // The label starts at x1 + 2, left of the box; with the box on the left
  // it starts at x1 + 23 instead.
  EXPECT_GT(s.surface.count(22, 30, 40, 25, fg), 0);
  const int w = XTextWidth(s.font(), "Label", 5);
  const auto label = s.surface.pixels(22, 30, w, 25);
  s.surface.clear(255, 255, 255);
  box.box_position = 0;
  box.draw();
  EXPECT_EQ(s.surface.pixels(43, 30, w, 25), label);
}

TEST_F(CheckMarkTest, FocusOutlinesTheWholeWidget) {
  box.has_focus = true;
  box.draw();
  const unsigned long border = s.rgb(testing::kBorder);
  EXPECT_EQ(s.surface.pixel(100, 30), border);
  EXPECT_EQ(s.surface.pixel(100, 55), border);
}

TEST_F(CheckMarkTest, InsensitiveMarkAndLabelAreGrey) {
  box.sensitive = false;
  box.active = true;
  box.text = "Off";
  box.draw();
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, fg), 0);
  EXPECT_GT(s.surface.count(bx() + 1, by() + 1, 14, 14, s.rgb({140, 140, 140})),
            0);
}

}  // namespace
}  // namespace torvane
