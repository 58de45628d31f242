// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/combo_box_text.h"

#include <string>
#include <vector>

#include "toolkit/testutil.h"

namespace torvane {
namespace {

using testing::StyledSurface;

// The combo covers (20, 20)-(180, 46); its list starts at y = 48.
class ComboTest : public ::testing::Test {
 protected:
  ComboTest() : c(s.make<GtkComboBoxText>(20, 20, 160, 26)) {
    c.changed = [this] { ++changes; };
  }
  // Resets `active` before appending, so item 0 becomes active and fills `text`; with n = 0 both
  // stay unset. No callback runs, so `changes` is untouched, and hover and scroll keep their
  // values.
  void replace_items(int n) {
    c.items.clear();
    c.active = -1;
    c.text.clear();
    c.popup_open = false;
    for (int i = 0; i < n; ++i) c.append_text("item " + std::to_string(i));
  }

  // Must stay declared before `c`, whose initializer uses it: members are initialized in
  // declaration order.
  StyledSurface s;
  GtkComboBoxText c;
  int changes = 0;
};

TEST_F(ComboTest, Defaults) {
  EXPECT_EQ(c.type_name, "GtkComboBoxText");
  EXPECT_EQ(c.items, (std::vector<std::string>{"Small", "Medium", "Large",
                                               "Extra Large"}));
  EXPECT_EQ(c.active, 1);
  EXPECT_EQ(c.text, "Medium");
  EXPECT_EQ(c.max_rows, 8);
  EXPECT_FALSE(c.popup_open);
}

TEST_F(ComboTest, AppendAndSetActiveText) {
  // Set directly to show that an append leaves an existing choice alone; the emptied list below
  // covers the opposite case.
  c.active = 2;
  c.append_text("Huge");
  EXPECT_EQ(c.active, 2);
  replace_items(0);
  c.append_text("a");
  EXPECT_EQ(c.active, 0);
  EXPECT_EQ(c.text, "a");
  c.append_text("b");
  // The duplicate makes index 1 the expected match rather than 2.
  c.append_text("b");
  c.set_active_text("b");
  EXPECT_EQ(c.active, 1);
  EXPECT_EQ(c.text, "b");
  c.set_active_text("zzz");
  EXPECT_EQ(c.active, 1);
  c.set_text("a");
  EXPECT_EQ(c.active, 0);
  EXPECT_EQ(changes, 0);
}

TEST_F(ComboTest, Choose) {
  c.popup_open = true;
  c.choose(1);  // already active: closes, no callback
  EXPECT_FALSE(c.popup_open);
  EXPECT_EQ(changes, 0);
  c.popup_open = true;
  c.choose(3);
  EXPECT_EQ(c.text, "Extra Large");
  EXPECT_FALSE(c.popup_open);
  EXPECT_EQ(changes, 1);
  c.popup_open = true;
  // Index 4 is one past the last of four items. Both bad indices must leave the list open, unlike
  // a valid choice.
  c.choose(4);
  c.choose(-1);
  EXPECT_TRUE(c.popup_open);
  EXPECT_EQ(c.active, 3);
  EXPECT_EQ(changes, 1);
}

TEST_F(ComboTest, Keys) {
  struct Case {
    const char* what;
    int active;
    bool open;
    KeySym key;
    bool taken;
    int result;
    bool result_open;
    int changes;
  };
  // Every case sets its own starting index and open flag, so the order of the rows does not
  // matter.
  const Case cases[] = {
      {"down", 1, true, XK_Down, true, 2, false, 1},
      {"down on the last", 3, true, XK_Down, false, 3, true, 0},
      {"down with none active", -1, false, XK_Down, true, 0, false, 1},
      {"up", 2, false, XK_Up, true, 1, false, 1},
      {"up on the first", 0, true, XK_Up, false, 0, true, 0},
      {"up with none active", -1, false, XK_Up, false, -1, false, 0},
      {"return opens", 1, false, XK_Return, true, 1, true, 0},
      {"keypad enter closes", 1, true, XK_KP_Enter, true, 1, false, 0},
      {"space opens", 1, false, XK_space, true, 1, true, 0},
      {"escape closes", 1, true, XK_Escape, true, 1, false, 0},
      {"escape when closed", 1, false, XK_Escape, true, 1, false, 0},
      {"other", 1, true, 'a', false, 1, true, 0},
  };
  c.has_focus = true;
  for (const Case& k : cases) {
    c.active = k.active;
    c.popup_open = k.open;
    changes = 0;
    EXPECT_EQ(c.on_key(k.key, nullptr), k.taken) << k.what;
    EXPECT_EQ(c.active, k.result) << k.what;
    // The loop assigns `active` without updating `text`, so the two can be compared only where the
    // key itself moved the item.
    if (k.changes > 0) {
      EXPECT_EQ(c.text, c.items[static_cast<std::size_t>(k.result)]) << k.what;
    }
    EXPECT_EQ(c.popup_open, k.result_open) << k.what;
    EXPECT_EQ(changes, k.changes) << k.what;
  }
  // The last case left item 1 active, from where Down would normally move. The refusals therefore
  // come from the focus and sensitivity checks, tried one at a time.
  c.has_focus = false;
  EXPECT_FALSE(c.on_key(XK_Down, nullptr));
  c.has_focus = true;
  c.sensitive = false;
  EXPECT_FALSE(c.on_key(XK_Down, nullptr));
}

TEST_F(ComboTest, ListGeometryAndPresses) {
  // Twelve items exceed max_rows, so the list is capped at eight rows and can be scrolled.
  replace_items(12);
  c.has_focus = false;
  ASSERT_TRUE(c.on_button_press(100, 30, 1));  // the body opens the list
  EXPECT_TRUE(c.popup_open);
  EXPECT_TRUE(c.pressed);
  EXPECT_TRUE(c.has_focus);
  EXPECT_TRUE(c.on_button_release(100, 30, 1));
  EXPECT_FALSE(c.pressed);
  // The first release cleared `pressed`, so a second one has nothing to end.
  EXPECT_FALSE(c.on_button_release(100, 30, 1));

  // Eight rows of 20 from y = 48: the list ends at 208, edges included.
  c.popup_scroll = 3;
  // The bottom edge gives (208 - 48) / 20 = 8, and the scroll of 3 makes that item 11, the last
  // one.
  ASSERT_TRUE(c.on_button_press(20, 208, 1));
  EXPECT_EQ(c.active, 8 + 3);
  EXPECT_FALSE(c.popup_open);
  EXPECT_EQ(changes, 1);

  c.popup_open = true;
  // The top right corner is row 0, so the scroll alone gives item 3. This is the second change
  // counted at the end.
  ASSERT_TRUE(c.on_button_press(180, 48, 1));
  EXPECT_EQ(c.active, 3);

  // Below the list: closes it and is not taken.
  c.popup_open = true;
  EXPECT_FALSE(c.on_button_press(100, 209, 1));
  EXPECT_FALSE(c.popup_open);
  EXPECT_EQ(c.active, 3);
  // Pressed on the body while open: closes and is taken.
  c.popup_open = true;
  EXPECT_TRUE(c.on_button_press(20, 46, 1));
  EXPECT_FALSE(c.popup_open);
  // A wider list reaches further right.
  c.popup_open = true;
  c.popup_width = 300;
  // x = 320 is the right edge of the widened list, 20 + 300. The row holds the item already
  // active, so the count of changes stays at 2.
  EXPECT_TRUE(c.on_button_press(320, 60, 1));
  EXPECT_EQ(c.active, 3);  // row 0 + scroll 3
  EXPECT_EQ(changes, 2);
}

TEST_F(ComboTest, PressesThatAreRefused) {
  EXPECT_FALSE(c.on_button_press(100, 30, 3));
  // Each condition is restored before the next is tried, so only one reason for refusal applies at
  // a time.
  c.sensitive = false;
  EXPECT_FALSE(c.on_button_press(100, 30, 1));
  c.sensitive = true;
  c.visible = false;
  EXPECT_FALSE(c.on_button_press(100, 30, 1));
  EXPECT_FALSE(c.popup_open);
  EXPECT_FALSE(c.has_focus);
}

TEST_F(ComboTest, HoverFollowsThePointerOverTheList) {
  EXPECT_FALSE(c.on_motion(30, 50));  // closed
  c.popup_open = true;
  EXPECT_TRUE(c.on_motion(30, 50));
  EXPECT_EQ(c.hover, 0);
  // (67 - 48) / 20 is still 0; y = 68 is the first pixel of row 1.
  EXPECT_FALSE(c.on_motion(40, 67));  // same row
  EXPECT_TRUE(c.on_motion(40, 68));
  EXPECT_EQ(c.hover, 1);
  EXPECT_FALSE(c.on_motion(40, 30));               // the body, not the list
  EXPECT_FALSE(c.on_motion(40, 48 + 4 * 20 + 1));  // below four rows
  // Moves outside the list returned false and also left the hovered item in place.
  EXPECT_EQ(c.hover, 1);
}

// A list longer than its rows: opening scrolls to the active item, the
// wheel and the bar scroll it, a press on a row chooses the item shown
// there, and a typed letter makes the next item starting with it active.
TEST_F(ComboTest, LongListScrolls) {
  c.items.clear();
  c.active = -1;
  for (const char* item :
       {"Ada", "Bash", "C", "C++", "C#", "Clojure", "Dart", "Elixir", "Go",
        "Haskell", "Java", "Kotlin", "Lua", "Perl", "PHP", "Python", "Ruby",
        "Rust", "Scala", "Swift"}) {
    c.append_text(item);
  }
  c.max_rows = 8;
  c.has_focus = true;
  c.active = 12;  // "Lua"
  EXPECT_TRUE(c.on_key(XK_Return, "\r"));
  ASSERT_TRUE(c.popup_open);
  EXPECT_EQ(c.popup_scroll, 5);  // "Lua" on the last row
  EXPECT_TRUE(c.on_button_press(40, 60, kWheelDown));
  EXPECT_EQ(c.popup_scroll, 8);
  EXPECT_TRUE(c.on_button_press(40, 60, kWheelDown));
  EXPECT_EQ(c.popup_scroll, 11);
  EXPECT_TRUE(c.on_button_press(40, 60, kWheelDown));
  EXPECT_EQ(c.popup_scroll, 12);  // the end: 20 - 8
  EXPECT_TRUE(c.on_button_press(40, 60, kWheelUp));
  EXPECT_EQ(c.popup_scroll, 9);
  EXPECT_FALSE(c.on_button_press(40, 20, kWheelUp));  // over the body
  changes = 0;
  // Letters: the next item after the active one starting with the letter.
  const struct {
    const char* typed;
    int active;
  } keys[] = {{"p", 13}, {"p", 14}, {"P", 15}, {"p", 13}, {"c", 2},
              {"c", 3},  {"z", 3}};
  for (const auto& k : keys) {
    EXPECT_TRUE(c.on_key(k.typed[0], k.typed)) << k.typed;
    EXPECT_EQ(c.active, k.active) << k.typed;
    EXPECT_TRUE(c.popup_open);
    EXPECT_GE(k.active, c.popup_scroll);
    EXPECT_LT(k.active, c.popup_scroll + 8);
  }
  EXPECT_EQ(changes, 6);
  // The list's bar: at its right edge; the thumb is a drag.
  c.popup_scroll = 0;
  c.draw();
  int top, bottom;
  c.bar.thumb({20, 8, 0}, top, bottom);
  EXPECT_TRUE(c.on_button_press(c.bar.x1 + 4, top + 2, 1));
  EXPECT_TRUE(c.popup_open);
  EXPECT_TRUE(c.on_motion(c.bar.x1 + 4, top + 2 + 500));
  EXPECT_EQ(c.popup_scroll, 12);
  EXPECT_TRUE(c.on_button_release(c.bar.x1 + 4, 0, 1));
  // A row chooses the item shown there: row 0 is item 12.
  EXPECT_TRUE(c.on_button_press(40, 48 + 5, 1));
  EXPECT_EQ(c.active, 12);
  EXPECT_FALSE(c.popup_open);
}

TEST_F(ComboTest, OpenListIsPaintedBelow) {
  const unsigned long popup = s.rgb({255, 255, 255});
  const unsigned long highlight = s.rgb({195, 215, 245});
  const unsigned long border = s.rgb(testing::kBorder);
  s.surface.clear(0, 0, 0);
  c.popup_open = true;
  c.hover = 3;
  c.draw();
  // The face keeps its colour while open, so that its text stays readable
  // (it darkens only while pressed).
  EXPECT_EQ(s.surface.pixel(30, 24), s.rgb(testing::kBg));
  // The list frame from y = 48 to 48 + 80.
  EXPECT_EQ(s.surface.pixel(100, 48), border);
  EXPECT_EQ(s.surface.pixel(100, 128), border);
  EXPECT_EQ(s.surface.pixel(20, 90), border);
  EXPECT_EQ(s.surface.pixel(180, 90), border);
  EXPECT_EQ(s.surface.pixel(100, 129), s.rgb({0, 0, 0}));
  // Rows of 20 from y = 49: 0 plain, 1 active, 2 plain, 3 hovered.
  EXPECT_EQ(s.surface.pixel(170, 49 + 10), popup);
  EXPECT_EQ(s.surface.pixel(170, 69 + 10), highlight);
  EXPECT_EQ(s.surface.pixel(170, 89 + 10), popup);
  EXPECT_EQ(s.surface.pixel(170, 109 + 10), highlight);
  EXPECT_EQ(s.surface.count(21, 69, 158, 19, highlight),
            158 * 19 - s.surface.count(21, 69, 158, 19, s.rgb(testing::kFg)));
  // Each row's text.
  for (int r = 0; r < 4; ++r) {
    EXPECT_GT(s.surface.count(28, 49 + 20 * r, 80, 19, s.rgb(testing::kFg)), 0)
        << r;
  }

  // Scrolled before the first item: that row stays empty, the rest move
  // down by one.
  c.popup_scroll = -1;
  c.draw();
  EXPECT_EQ(s.surface.count(28, 49, 80, 19, s.rgb(testing::kFg)), 0);
  EXPECT_EQ(s.surface.pixel(170, 89 + 10), highlight);  // "Medium", active
}

TEST_F(ComboTest, TwelveItemsShowEightRows) {
  replace_items(12);
  c.popup_open = true;
  s.surface.clear(0, 0, 0);
  c.draw();
  const unsigned long border = s.rgb(testing::kBorder);
  // Eight rows end at 48 + 8 * 20 = 208; the next pixel keeps the black of the clear, so no ninth
  // row was painted.
  EXPECT_EQ(s.surface.pixel(100, 48 + 160), border);
  EXPECT_EQ(s.surface.pixel(100, 48 + 161), s.rgb({0, 0, 0}));
}

TEST_F(ComboTest, ClosedFaceArrowAndInsensitiveText) {
  const unsigned long fg = s.rgb(testing::kFg);
  const unsigned long grey = s.rgb({140, 140, 140});
  c.draw();
  EXPECT_EQ(s.surface.pixel(30, 24), s.rgb(testing::kBg));
  // Arrow rows from m - 3 = 30: 12 pixels wide at the top, 2 at the tip.
  EXPECT_EQ(s.surface.count(180 - 19, 30, 15, 1, fg), 12);
  EXPECT_EQ(s.surface.count(180 - 19, 35, 15, 1, fg), 2);
  EXPECT_EQ(s.surface.count(180 - 19, 36, 15, 1, fg), 0);
  EXPECT_EQ(s.surface.pixel(180 - 24, 25), s.rgb(testing::kBorder));
  // Nothing below the widget while closed.
  EXPECT_EQ(s.surface.count(20, 48, 161, 100, s.rgb(testing::kBorder)), 0);
  // "Medium" at x1 + 8.
  EXPECT_GT(s.surface.count(28, 20, 60, 26, fg), 0);

  // Focus: a frame 3 pixels in, (23, 23) 154 x 20.
  const unsigned long border = s.rgb(testing::kBorder);
  c.has_focus = true;
  c.draw();
  // The neighbouring pixel at x = 22 keeps the face colour, which pins the frame to exactly 3
  // pixels in.
  EXPECT_EQ(s.surface.pixel(23, 33), border);
  EXPECT_EQ(s.surface.pixel(22, 33), s.rgb(testing::kBg));
  EXPECT_EQ(s.surface.pixel(100, 43), border);
  c.has_focus = false;

  c.sensitive = false;
  c.draw();
  // The counted area stops short of the separator and arrow, so only the item text matters.
  // Finding no normal text colour also shows that the face was repainted over the earlier text.
  EXPECT_EQ(s.surface.count(28, 20, 60, 26, fg), 0);
  EXPECT_GT(s.surface.count(28, 20, 60, 26, grey), 0);
}

}  // namespace
}  // namespace torvane
