// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/focus.h"

#include <array>
#include <vector>

#include "toolkit/button.h"
#include "toolkit/entry.h"
#include "toolkit/testutil.h"
#include "toolkit/text_view.h"

namespace torvane {
namespace {

using testing::StyledSurface;

// Two entries, a view, a button and a vector and an array of buttons, all
// focused; whichever one takes the press keeps the focus alone.
TEST(FocusOnly, TheTakerKeepsTheFocusAlone) {
  StyledSurface s;
  auto find = s.make<GtkEntry>(0, 0, 100, 30);
  auto repl = s.make<GtkEntry>(0, 40, 100, 30);
  auto view = s.make<GtkTextView>(0, 80, 100, 60);
  auto button = s.make<GtkButton>(0, 150, 100, 30);
  std::vector<GtkButton> row(3, s.make<GtkButton>(0, 0, 10, 10));
  std::array<GtkButton, 2> tabs{s.make<GtkButton>(0, 0, 10, 10),
                                s.make<GtkButton>(0, 0, 10, 10)};
  auto focus_all = [&] {
    for (auto* w : {&find, &repl}) w->has_focus = true;
    view.has_focus = button.has_focus = true;
    for (auto& b : row) b.has_focus = true;
    for (auto& b : tabs) b.has_focus = true;
  };
  auto focused = [&] {
    int n = find.has_focus + repl.has_focus + view.has_focus + button.has_focus;
    for (auto& b : row) n += b.has_focus;
    for (auto& b : tabs) n += b.has_focus;
    return n;
  };

  focus_all();
  focus_only(repl, find, repl, view, button, row, tabs);
  EXPECT_TRUE(repl.has_focus);
  EXPECT_EQ(focused(), 1);

  focus_all();
  focus_only(row[1], find, repl, view, button, row, tabs);
  EXPECT_TRUE(row[1].has_focus);
  EXPECT_EQ(focused(), 1);

  focus_all();
  focus_only(tabs[0], find, repl, view, button, row, tabs);
  EXPECT_TRUE(tabs[0].has_focus);
  EXPECT_EQ(focused(), 1);
}

// The rule as the windows use it: a press in one field, then in the other,
// leaves only the second focused, and keys reach it alone.
TEST(FocusOnly, KeysFollowTheLastPress) {
  StyledSurface s;
  auto find = s.make<GtkEntry>(0, 0, 100, 30);
  auto repl = s.make<GtkEntry>(0, 40, 100, 30);
  find.set_text("");
  repl.set_text("");
  for (GtkEntry* taker : {&find, &repl}) {
    ASSERT_TRUE(taker->on_button_press(10, taker->y1 + 10, 1));
    taker->on_button_release(10, taker->y1 + 10, 1);
    focus_only(*taker, find, repl);
  }
  for (GtkEntry* e : {&find, &repl}) e->on_key(XK_a, "a");
  EXPECT_EQ(find.text, "");
  EXPECT_EQ(repl.text, "a");
}

}  // namespace
}  // namespace torvane
