// The window object on a private X server, fed real XEvent values.
// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "app/window.h"

#include <memory>
#include <string>
#include <vector>

#include "app/testutil.h"

namespace torvane {
namespace {

using testing::TestWindow;
using testing::collect;
using testing::button_event;
using testing::configure_event;
using testing::key_event;
using testing::motion_event;

// The rectangle a widget must have for a layout rectangle: labels, buttons
// and check buttons at least 1 pixel each way, the rest as computed.
struct Placed {
  // Corners rather than sizes, as the widgets store them: x2 is x plus the width.
  int x1, y1, x2, y2;
  // The defaulted comparison is what lets EXPECT_EQ take whole rectangles.
  bool operator==(const Placed&) const = default;
};
// A rectangle at x 40 with width 0 must give x2 = 41.
Placed min1(const Rect& r) {
  return {r.x, r.y, r.x + std::max(r.w, 1), r.y + std::max(r.h, 1)};
}
Placed exact(const Rect& r) { return {r.x, r.y, r.x + r.w, r.y + r.h}; }
// Works for any widget type with the four corner fields, so labels, entries and combo boxes share
// one check.
template <typename W>
Placed at(const W& w) {
  return {w.x1, w.y1, w.x2, w.y2};
}

// Every widget a tab shows, with the rectangle it must have there, and the
// tab-dependent widgets that it must hide.
void expect_tab_layout(TorvaneWindow& w, int width, int height, int tab) {
  // The expected rectangles come from the same function the window uses. This checks that they
  // reach the right widgets, not that the layout's own numbers are good.
  const Layout l = compute_layout(width, height, Tab{tab});
  const std::string where = std::to_string(width) + "x" +
                            std::to_string(height) + " tab " +
                            std::to_string(tab);
  // The tab numbers are written out instead of calling has_replace_pane() and has_list(), so a
  // wrong answer from those would show up here.
  const bool repl = tab == 2 || tab == 3 || tab == 5;
  const bool list = tab == 3 || tab == 5;
  // One row per widget, so that a single loop can compare them and name the one that differs.
  struct Check {
    const char* name;
    Placed actual;
    Placed expected;
    bool visible;
    bool expect_visible;
  };
  // These widgets belong to every tab. The description is the one whose visibility depends on the
  // layout, through show_desc, and not on a fixed true.
  std::vector<Check> checks = {
      {"title", at(w.title_label), min1(l.title), w.title_label.visible, true},
      {"gpu", at(w.gpu_check), min1(l.gpu), w.gpu_check.visible, true},
      {"live", at(w.live_check), min1(l.live), w.live_check.visible, true},
      {"cancel", at(w.cancel_button), min1(l.cancel), w.cancel_button.visible,
       true},
      {"desc", at(w.desc_label), min1(l.desc), w.desc_label.visible,
       l.show_desc},
      {"path_label", at(w.path_label), min1(l.path_label),
       w.path_label.visible, true},
      {"path", at(w.path_entry), exact(l.path), w.path_entry.visible, true},
      {"recursive", at(w.recursive_check), min1(l.recursive),
       w.recursive_check.visible, true},
      {"hidden", at(w.hidden_check), min1(l.hidden), w.hidden_check.visible,
       true},
      {"lang_label", at(w.lang_label), min1(l.lang_label),
       w.lang_label.visible, true},
      {"lang", at(w.lang_combo), exact(l.lang), w.lang_combo.visible, true},
      {"construct_label", at(w.construct_label), min1(l.construct_label),
       w.construct_label.visible, true},
      {"construct", at(w.construct_combo), exact(l.construct),
       w.construct_combo.visible, true},
      {"use_construct", at(w.use_construct_button), min1(l.use_construct),
       w.use_construct_button.visible, true},
      {"find_label", at(w.find_pane_label), min1(l.find_label),
       w.find_pane_label.visible, true},
      {"find_rx", at(w.find_rx_check), min1(l.find_rx),
       w.find_rx_check.visible, true},
      {"find", at(w.find_entry), exact(l.find), w.find_entry.visible, true},
      {"match_case", at(w.match_case_check), min1(l.match_case),
       w.match_case_check.visible, true},
      {"whole_word", at(w.whole_word_check), min1(l.whole_word),
       w.whole_word_check.visible, true},
      {"find_now", at(w.find_now_button), min1(l.find_now),
       w.find_now_button.visible, true},
      {"preview_label", at(w.preview_label), min1(l.preview_label),
       w.preview_label.visible, true},
      {"preview", at(w.preview_view), exact(l.preview), w.preview_view.visible,
       true},
      {"status", at(w.status_label), min1(l.status), w.status_label.visible,
       true},
  };
  for (int k = 0; k < 5; ++k)
    checks.push_back({"tab button", at(w.tab_buttons[k]), min1(l.tabs[k]),
                      w.tab_buttons[k].visible, true});
  for (int k = 0; k < 7; ++k)
    checks.push_back({"tool button", at(w.tool_buttons[k]), min1(l.tools[k]),
                      w.tool_buttons[k].visible, true});
  // The rectangles of these widgets are compared just on tabs that show them, because relayout()
  // does not place them elsewhere and they may hold values from an earlier tab.
  if (repl) {
    checks.push_back({"repl_label", at(w.repl_pane_label), min1(l.repl_label),
                      w.repl_pane_label.visible, true});
    checks.push_back({"repl_rx", at(w.repl_rx_check), min1(l.repl_rx),
                      w.repl_rx_check.visible, true});
    checks.push_back(
        {"repl", at(w.repl_entry), exact(l.repl), w.repl_entry.visible, true});
    checks.push_back({"preview_now", at(w.preview_now_button),
                      min1(l.preview_now), w.preview_now_button.visible, true});
    checks.push_back({"accept", at(w.accept_button), min1(l.accept),
                      w.accept_button.visible, true});
  }
  if (list) {
    checks.push_back({"accept_sel", at(w.accept_selected_button),
                      min1(l.accept_sel), w.accept_selected_button.visible,
                      true});
    checks.push_back({"list_label", at(w.list_label), min1(l.list_label),
                      w.list_label.visible, true});
    checks.push_back(
        {"up", at(w.up_button), min1(l.up), w.up_button.visible, true});
    checks.push_back(
        {"down", at(w.down_button), min1(l.down), w.down_button.visible, true});
  }
  for (const Check& c : checks) {
    EXPECT_EQ(c.actual, c.expected) << where << " " << c.name;
    EXPECT_EQ(c.visible, c.expect_visible) << where << " " << c.name;
  }
  // What other tabs show is hidden here (their rectangles are kept).
  EXPECT_EQ(w.repl_pane_label.visible, repl) << where;
  EXPECT_EQ(w.repl_rx_check.visible, repl) << where;
  EXPECT_EQ(w.repl_entry.visible, repl) << where;
  EXPECT_EQ(w.preview_now_button.visible, repl) << where;
  EXPECT_EQ(w.accept_button.visible, repl) << where;
  EXPECT_EQ(w.accept_selected_button.visible, list) << where;
  EXPECT_EQ(w.list_label.visible, list) << where;
  EXPECT_EQ(w.up_button.visible, list) << where;
  EXPECT_EQ(w.down_button.visible, list) << where;
  for (const RowWidgets& r : w.row_widgets) {
    EXPECT_FALSE(r.expand_button.visible) << where;  // no groups yet
  }
  // The stored layout must record the size and tab it was computed for, which shows that it is not
  // left over from the tab before.
  EXPECT_EQ(w.layout.w, width);
  EXPECT_EQ(w.layout.h, height);
  EXPECT_EQ(w.layout.tab, Tab{tab});
}

TEST(TorvaneWindow, EveryTabAtEverySizeFollowsTheLayout) {
  // 900 and 899 lie on the two sides of the width test in relayout().
  const int sizes[][2] = {
      {1280, 800}, {900, 600}, {899, 600}, {760, 560}, {300, 200}};
  for (const auto& s : sizes) {
    StartOptions start;
    start.win_w = s[0];
    start.win_h = s[1];
    TestWindow tw(start);
    TorvaneWindow& w = tw.window();
    // The window starts on tab 1, so the first switch returns at once and the starting layout is
    // what gets checked. Going back to 3 and 1 after 5 catches widgets that stay shown or hidden
    // from the tab before.
    for (int tab : {1, 2, 3, 4, 5, 3, 1}) {
      w.switch_tab(Tab{tab});
      expect_tab_layout(w, s[0], s[1], tab);
      w.redraw();  // any size paints without a fault
    }
  }
}

TEST(TorvaneWindow, TextsFollowTheTabAndTheWidth) {
  // tab1 and tab3 are the expected texts of the first and third tab buttons, one of which may
  // carry the brackets of the current tab.
  struct Case {
    int width, tab;
    const char* tab1, *tab3, *title, *use, *find_label, *repl_label,
        *accept;
  };
  // The Replace label is compared on tabs 1 and 4 too, although it is hidden there: relayout()
  // sets its text on every tab and falls back to "Replace pane - preview selected".
  const Case cases[] = {
      {1280, 1, "[ 1 Find ]", "3 Files F/R",
       "Torvane - find / find-replace / regex (file or directory)",
       "Use construct -> Find", "Find pane - live results",
       "Replace pane - preview selected", "ACCEPT"},
      {900, 3, "1 Find", "[ 3 Files F/R ]",
       "Torvane - find / find-replace / regex (file or directory)",
       "Use construct -> Find", "Find pane", "Replace pane - preview selected",
       "Accept All"},
      {899, 2, "1 Find", "3 Files", "Torvane", "Use construct", "Find pane",
       "Replace pane - live diff, ACCEPT executes", "ACCEPT"},
      {760, 5, "1 Find", "3 Files", "Torvane", "Use construct", "Find pane",
       "Archive Replace pane - rebuild + backup + verify", "Accept All"},
      {760, 4, "1 Find", "3 Files", "Torvane", "Use construct",
       "Archive Find pane - live", "Replace pane - preview selected",
       "ACCEPT"},
  };
  for (const Case& c : cases) {
    StartOptions start;
    start.win_w = c.width;
    start.win_h = 700;
    // The tab is given at start, so the texts must be right without any call to switch_tab().
    start.tab = Tab{c.tab};
    TestWindow tw(start);
    TorvaneWindow& w = tw.window();
    const std::string where = std::to_string(c.width) + " tab " +
                              std::to_string(c.tab);
    EXPECT_EQ(w.tab_buttons[0].text, c.tab1) << where;
    EXPECT_EQ(w.tab_buttons[2].text, c.tab3) << where;
    EXPECT_EQ(w.title_label.text, c.title) << where;
    EXPECT_EQ(w.use_construct_button.text, c.use) << where;
    EXPECT_EQ(w.find_pane_label.text, c.find_label) << where;
    EXPECT_EQ(w.repl_pane_label.text, c.repl_label) << where;
    EXPECT_EQ(w.accept_button.text, c.accept) << where;
    // The cut description, counted at 7 for each byte, has to stay within its row: a row of 700
    // allows 100 bytes. The floor of 35 still accepts five bytes when the row is narrower than
    // that.
    EXPECT_LE(static_cast<int>(w.desc_label.text.size()) * 7,
              std::max(w.layout.desc.w, 35))
        << where;
  }
}

TEST(TorvaneWindow, StartValues) {
  StartOptions plain;
  TestWindow tw(plain);
  TorvaneWindow& w = tw.window();
  EXPECT_EQ(w.path_entry.text, ".");
  EXPECT_EQ(w.find_entry.text, "");
  EXPECT_TRUE(w.live_check.active);
  EXPECT_FALSE(w.gpu_check.active);
  EXPECT_TRUE(w.find_rx_check.active && w.repl_rx_check.active &&
              w.match_case_check.active && w.recursive_check.active);
  EXPECT_FALSE(w.whole_word_check.active || w.hidden_check.active);
  EXPECT_EQ(w.lang_combo.items.size(), 31u);
  EXPECT_EQ(w.lang_combo.text, "(any)");
  EXPECT_EQ(w.lang_combo.max_rows, 16);
  EXPECT_FALSE(w.construct_combo.items.empty());  // Python's constructs
  EXPECT_EQ(w.status_label.text, "ready");
  // The compared prefix is exactly 14 characters long; the rest of the hint is free to change.
  EXPECT_EQ(w.preview_view.text.substr(0, 14), "Type in Find -");
  // The row widgets exist before there are any groups. They are a fixed set, and scroll decides
  // which rows they stand for.
  EXPECT_EQ(w.row_widgets.size(), 48u);
  EXPECT_FALSE(w.scanning);
  // Equal signatures mean that merely opening the window does not look like an edited query.
  EXPECT_EQ(w.debounce.last_sig, w.query_signature());

  // What demo mode must fill in on each tab when neither a find nor a replace text is given.
  struct Demo {
    int tab;
    const char* find;
    const char* repl;
    bool repl_rx;
    const char* placeholder;
  };
  // In C++ source the backslashes are doubled: "\\2@\\1" is the text \2@\1, which swaps the two
  // captured groups. Tab 1 is the one row where the Replace regex box must be off.
  const Demo demos[] = {
      {1, "def\\s+(\\w+)\\s*\\(", "function \\1", false,
       "file or directory (recursive)"},
      {2, "(\\w+)@(\\w+)", "\\2@\\1", true, "file or directory (recursive)"},
      {3, "hello", "greet", true, "file or directory (recursive)"},
      {4, "hello", "greet", true, "archive file or directory of archives"},
      {5, "hello", "greet", true, "archive file or directory of archives"},
  };
  for (const Demo& d : demos) {
    StartOptions start;
    start.demo = true;
    start.tab = Tab{d.tab};
    // A root that should not exist lets the scan start without reading real files. It also shows,
    // further down, that a given root is kept in demo mode.
    start.root = "/nonexistent-demo-root";
    TestWindow dw(start);
    TorvaneWindow& w2 = dw.window();
    EXPECT_EQ(w2.find_entry.text, d.find) << d.tab;
    EXPECT_EQ(w2.repl_entry.text, d.repl) << d.tab;
    EXPECT_EQ(w2.repl_rx_check.active, d.repl_rx) << d.tab;
    EXPECT_EQ(w2.path_entry.placeholder, d.placeholder) << d.tab;
    EXPECT_EQ(w2.path_entry.text, "/nonexistent-demo-root") << d.tab;
    EXPECT_TRUE(w2.scanning) << d.tab;  // Find is set: a scan at once
    // Expected on the two tabs with a list, and off on the other three.
    EXPECT_EQ(w2.demo_deselect, d.tab == 3 || d.tab == 5) << d.tab;
    // The language and construct presets are checked for tab 1, whose pattern looks for a function
    // definition.
    if (d.tab == 1) {
      EXPECT_EQ(w2.lang_combo.text, "Python");
      EXPECT_EQ(w2.construct_combo.text, "function");
    }
  }

  // Given texts win over the demo's own: without them tab 2 would start with the (\w+)@(\w+) pair
  // from the table above.
  StartOptions given;
  given.find = "needle";
  given.repl = "thread";
  given.demo = true;
  given.tab = Tab{2};
  TestWindow gw(given);
  EXPECT_EQ(gw.window().find_entry.text, "needle");
  EXPECT_EQ(gw.window().repl_entry.text, "thread");
}

TEST(TorvaneWindow, SwitchTab) {
  StartOptions start;
  start.root = "/nonexistent-switch-root";
  TestWindow tw(start);
  TorvaneWindow& w = tw.window();
  // With Find empty a switch lays out and does not scan.
  w.switch_tab(Tab{2});
  EXPECT_EQ(w.tab, Tab::kFindReplace);
  EXPECT_FALSE(w.scanning);
  EXPECT_EQ(w.debounce.last_sig, w.query_signature());
  // The current tab: nothing at all, not even a scan.
  w.find_entry.set_text("x");
  // Levels the stored signature with the new Find text, so the edit itself leaves no difference
  // behind when the switch is tested.
  w.debounce.last_sig = w.query_signature();
  // Compared after the call along with the scanning flag, which by itself would not show a scan
  // that had started and already ended.
  const int64_t gen = w.scan_gen;
  w.switch_tab(Tab{2});
  EXPECT_EQ(w.scan_gen, gen);
  EXPECT_FALSE(w.scanning);
  // Another tab with Find set: a scan.
  w.scroll = 5;
  w.switch_tab(Tab{3});
  EXPECT_TRUE(w.scanning);
  // The offset of 5 belonged to the old tab's rows and must not carry over.
  EXPECT_EQ(w.scroll, 0);
  EXPECT_EQ(w.debounce.last_sig, w.query_signature());
  // A click on a tab button switches too.
  const GtkButton& b = w.tab_buttons[0];
  // The press and the release both fall 5 pixels inside the button, which makes a full click.
  w.route(button_event(ButtonPress, b.x1 + 5, b.y1 + 5, 1));
  w.route(button_event(ButtonRelease, b.x1 + 5, b.y1 + 5, 1));
  EXPECT_EQ(w.tab, Tab::kFind);
  EXPECT_TRUE(w.dirty);
}

TEST(TorvaneWindow, FocusFollowsTheLastPressAndKeysGoThereAlone) {
  StartOptions start;
  // Tab 2 is used because both the Find and the Replace entry are visible on it.
  start.tab = Tab{2};
  TestWindow tw(start);
  TorvaneWindow& w = tw.window();
  // Sends both halves of a click at one point, since buttons and check boxes are tested with it as
  // well as entries.
  auto click = [&](int x, int y) {
    w.route(button_event(ButtonPress, x, y, 1));
    w.route(button_event(ButtonRelease, x, y, 1));
  };
  click(w.find_entry.x1 + 5, w.find_entry.y1 + 5);
  EXPECT_TRUE(w.find_entry.has_focus);
  click(w.repl_entry.x1 + 5, w.repl_entry.y1 + 5);
  EXPECT_TRUE(w.repl_entry.has_focus);
  EXPECT_FALSE(w.find_entry.has_focus);
  w.route(key_event(tw.display(), XK_q));
  w.route(key_event(tw.display(), XK_z));
  // Both letters arrive in the entry pressed last, and Find stays empty.
  EXPECT_EQ(w.repl_entry.text, "qz");
  EXPECT_EQ(w.find_entry.text, "");
  // A button press takes the focus from the entry as well.
  click(w.match_case_check.x1 + 3, w.match_case_check.y1 + 3);
  // Match case is on at start, so being off proves that the click was taken and did not merely
  // move the focus.
  EXPECT_FALSE(w.match_case_check.active);
  EXPECT_FALSE(w.repl_entry.has_focus);
  // With the focus on the check box, a letter must not reach the entry that had it before.
  w.route(key_event(tw.display(), XK_y));
  EXPECT_EQ(w.repl_entry.text, "qz");
}

// The names of the focused widgets, in list order.
std::string focused(TorvaneWindow& w) {
  std::string names;
  w.for_each_widget([&](std::string_view name, auto& widget) {
    // Names are joined with a space, so two focused widgets give a string such as "find repl" and
    // fail the comparison; no focus gives an empty string.
    if (widget.has_focus) names += (names.empty() ? "" : " ") + std::string(name);
  });
  return names;
}

// Find has the focus at start, and Tab walks every control of the tab in
// reading order, back again with Shift+Tab.
TEST(TorvaneWindow, FindHasTheFocusAtStartAndTabWalksReadingOrder) {
  StartOptions start;
  // This tab has the Replace pane but no list, so the list's buttons and Accept Selected are
  // absent from the expected order.
  start.tab = Tab{2};
  TestWindow tw(start);
  TorvaneWindow& w = tw.window();
  EXPECT_EQ(focused(w), "find");
  // Typed without any click before it, so the starting focus really has to receive keys.
  w.route(key_event(tw.display(), XK_q));
  EXPECT_EQ(w.find_entry.text, "q");
  // 31 steps, one full round from the control after Find back to Find. The seven tool buttons
  // share one name and so do the five tab buttons, so the walk counts them but cannot tell them
  // apart. The preview is a stop too, and Tab has to lead out of it.
  const std::vector<std::string> order = {
      "match_case", "whole_word", "find_now", "repl_rx",   "repl",
      "preview_now", "accept",    "tool",     "tool",      "tool",
      "tool",        "tool",      "tool",     "tool",      "preview",
      "gpu",         "live",      "cancel",   "path",      "recursive",
      "hidden",      "lang",      "construct", "use_construct", "tab",
      "tab",         "tab",       "tab",      "tab",       "find_rx",
      "find"};
  for (const std::string& want : order) {
    w.route(key_event(tw.display(), XK_Tab));
    EXPECT_EQ(focused(w), want);
  }
  // The reverse of the last step: from Find back to the check box before it.
  w.route(key_event(tw.display(), XK_Tab, ShiftMask));
  EXPECT_EQ(focused(w), "find_rx");
}

// Space toggles a focused check box and presses a focused button, Enter
// presses a button; a focused drop-down opens on Enter, steps on Down and
// closes on Esc, which only then cancels.
TEST(TorvaneWindow, SpaceEnterAndTheArrowsDriveTheFocusedControl) {
  StartOptions start;
  TestWindow tw(start);
  TorvaneWindow& w = tw.window();
  Display* d = tw.display();
  // One step back from Find, which has the focus at start.
  w.route(key_event(d, XK_Tab, ShiftMask));  // find_rx
  // An assertion that ends the test, because the keys below would otherwise go to some other
  // widget.
  ASSERT_TRUE(w.find_rx_check.has_focus);
  // The box starts checked: the first Space clears it and the second sets it again.
  w.route(key_event(d, XK_space));
  EXPECT_FALSE(w.find_rx_check.active);
  w.route(key_event(d, XK_space));
  EXPECT_TRUE(w.find_rx_check.active);

  int clicks = 0;
  // The counter takes the place of the button's own action, so the key presses have no other
  // effect to wait for.
  w.tool_buttons[5].clicked = [&] { ++clicks; };
  // Sets the flag on every widget visited, true for one and false for the rest, so no earlier
  // focus remains. The addresses are compared as void pointers because the widgets have different
  // types.
  w.for_each_widget([&](std::string_view, auto& widget) {
    widget.has_focus = &widget == static_cast<void*>(&w.tool_buttons[5]);
  });
  w.route(key_event(d, XK_space));
  w.route(key_event(d, XK_Return));
  // One click from Space and one from Enter.
  EXPECT_EQ(clicks, 2);

  w.for_each_widget([&](std::string_view, auto& widget) {
    widget.has_focus = &widget == static_cast<void*>(&w.lang_combo);
  });
  w.route(key_event(d, XK_Return));
  EXPECT_TRUE(w.lang_combo.popup_open);
  w.route(key_event(d, XK_Escape));
  EXPECT_FALSE(w.lang_combo.popup_open);
  // The list is closed by now, so Down changes the choice directly, without opening it.
  w.route(key_event(d, XK_Down));
  EXPECT_EQ(w.lang_combo.active, 1);
}

// Each routed row of the shortcut table does what it says.
TEST(TorvaneWindow, EveryShortcutDoesWhatTheTableSays) {
  // A Find text is needed so that switching tabs also starts scans; the collect() calls below
  // settle each one before the next check.
  StartOptions start;
  start.find = "needle";
  start.repl = "pin";
  TestWindow tw(start);
  TorvaneWindow& w = tw.window();
  Display* d = tw.display();
  collect(w);
  // The selection may run either way, so the smaller of cursor and anchor must be 0 and the larger
  // the text length: 0 and 6 for "needle". An empty field passes with both at 0.
  auto selected_all = [](const GtkEntry& e) {
    return e.has_focus && std::min(e.cursor, e.anchor) == 0 &&
           std::max(e.cursor, e.anchor) == static_cast<int>(e.text.size());
  };

  w.route(key_event(d, XK_l, ControlMask));
  EXPECT_EQ(focused(w), "path");
  EXPECT_TRUE(selected_all(w.path_entry));
  w.route(key_event(d, XK_f, ControlMask));
  EXPECT_EQ(focused(w), "find");
  EXPECT_TRUE(selected_all(w.find_entry));
  // Replace is not on tab 1: Ctrl+H brings the Find/Replace tab.
  w.route(key_event(d, XK_h, ControlMask));
  EXPECT_EQ(w.tab, Tab::kFindReplace);
  EXPECT_EQ(focused(w), "repl");
  EXPECT_TRUE(selected_all(w.repl_entry));
  collect(w);

  for (int n = 1; n <= 5; ++n) {
    // The keysyms of the digits are consecutive, so n = 3 gives XK_3. take_shortcut() works the
    // other way round and gets the tab from the action's distance to kTab1.
    w.route(key_event(d, XK_0 + static_cast<KeySym>(n), Mod1Mask));
    EXPECT_EQ(w.tab, Tab{n});
    collect(w);
  }
  // Leaves tab 5, which starts a scan because Find is set. It has to be over before F5, or the
  // scan seen next might not be the key's.
  w.route(key_event(d, XK_1, Mod1Mask));
  collect(w);
  EXPECT_FALSE(w.scanning);
  w.route(key_event(d, XK_F5));
  EXPECT_TRUE(w.scanning);
  // No drop-down is open and a scan is running, so Escape reaches cancel_scan().
  w.route(key_event(d, XK_Escape));
  EXPECT_EQ(w.status_label.text, "cancelled");
  collect(w);

  // Esc with a list open closes it and leaves the scan running.
  w.route(key_event(d, XK_F5));
  // Opened by hand while the scan runs, so both uses of Escape compete. take_shortcut() looks at
  // the drop-downs first, and one press does one of the two things.
  w.construct_combo.popup_open = true;
  w.route(key_event(d, XK_Escape));
  EXPECT_FALSE(w.construct_combo.popup_open);
  EXPECT_EQ(w.status_label.text, "scanning...");
  collect(w);

  // Enter in each field scans now.
  for (GtkEntry* e : {&w.path_entry, &w.find_entry}) {
    // Moves the focus straight to the field under test, without a click or a shortcut that might
    // do more.
    w.for_each_widget([&](std::string_view, auto& widget) {
      widget.has_focus = &widget == static_cast<void*>(e);
    });
    w.route(key_event(d, XK_Return));
    EXPECT_TRUE(w.scanning);
    // Ends this scan, so that the next field's Enter has to start its own.
    collect(w);
  }
}

TEST(TorvaneWindow, HiddenWidgetsOfTab1TakeNoClick) {
  StartOptions start;
  start.tab = Tab{2};
  TestWindow tw(start);
  TorvaneWindow& w = tw.window();
  // Taken while the widgets are shown. Their rectangles survive the switch, so the presses below
  // land right on them and the visible flag is all that can turn them away.
  const Placed repl = at(w.repl_entry);
  const Placed repl_rx = at(w.repl_rx_check);
  w.switch_tab(Tab{1});
  w.route(button_event(ButtonPress, repl.x1 + 5, repl.y1 + 5, 1));
  EXPECT_FALSE(w.repl_entry.has_focus);
  w.route(button_event(ButtonPress, repl_rx.x1 + 3, repl_rx.y1 + 3, 1));
  w.route(button_event(ButtonRelease, repl_rx.x1 + 3, repl_rx.y1 + 3, 1));
  // The box is on at start, so a click that got through would have switched it off.
  EXPECT_TRUE(w.repl_rx_check.active);
}

TEST(TorvaneWindow, PageKeysScrollTheListInTabs3And5Only) {
  struct Case {
    int tab;
    KeySym key;
    int scroll;
  };
  // Every case starts at 15 and a page is 10 rows: down gives 25 and up gives 5. Tabs 1 and 2 have
  // no list, so there the offset stays at 15.
  const Case cases[] = {{3, XK_Page_Down, 25}, {5, XK_Page_Up, 5},
                        {2, XK_Page_Down, 15}, {1, XK_Page_Up, 15}};
  for (const Case& c : cases) {
    StartOptions start;
    start.tab = Tab{c.tab};
    TestWindow tw(start);
    TorvaneWindow& w = tw.window();
    // An empty group takes one row, so 200 of them leave room to scroll both ways from 15.
    w.groups.assign(200, FileGroup{});
    w.scroll = 15;
    w.rebuild_rows();
    // Puts the focus in Find first: the page keys have to move the list even while an entry has
    // the focus, and leave its text alone.
    w.route(button_event(ButtonPress, w.find_entry.x1 + 5,
                         w.find_entry.y1 + 5, 1));
    ASSERT_TRUE(w.find_entry.has_focus);
    w.find_entry.set_text("abc");
    w.route(key_event(tw.display(), c.key));
    EXPECT_EQ(w.scroll, c.scroll) << c.tab;
    EXPECT_EQ(w.find_entry.text, "abc") << c.tab;
  }
}

// The minimum size is where the layout stops fitting: every size from it up
// (sampled on a grid) fits, one pixel less in either direction does not;
// and the window manager is told it, with the window's class.
TEST(TorvaneWindow, MinimumSizeAndClassHints) {
  const WindowSize min = torvane_min_size();
  // 1600 is the side the search starts from, so one pixel less in width must fail even at the full
  // height. The next line then does the same for the height at the minimum width.
  EXPECT_FALSE(torvane_layout_fits(min.w - 1, 1600));
  EXPECT_FALSE(torvane_layout_fits(min.w, min.h - 1));
  // Testing every size up to 1600 would take far more layouts, so widths go in steps of 13 and
  // heights in steps of 11.
  for (int w = min.w; w <= 1600; w += 13) {
    for (int h = min.h; h <= 1600; h += 11) {
      EXPECT_TRUE(torvane_layout_fits(w, h)) << w << "x" << h;
    }
  }
  EXPECT_TRUE(torvane_layout_fits(1280, 800));  // the default size
  EXPECT_LT(min.w, 800);
  EXPECT_LT(min.h, 700);

  StartOptions start;
  TestWindow tw(start);
  Display* d = tw.display();
  XSizeHints hints{};
  long supplied = 0;
  // Reads the property back from the X server, which is where a window manager finds it.
  ASSERT_TRUE(XGetWMNormalHints(d, tw.window().window, &hints, &supplied));
  // Without this flag the minimum fields of the hints carry no meaning.
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, min.w);
  EXPECT_EQ(hints.min_height, min.h);
  XClassHint cls{};
  ASSERT_TRUE(XGetClassHint(d, tw.window().window, &cls));
  EXPECT_STREQ(cls.res_name, "torvane");
  EXPECT_STREQ(cls.res_class, "Torvane");
  // XGetClassHint allocates both strings and leaves it to the caller to release them with XFree.
  XFree(cls.res_name);
  XFree(cls.res_class);
}

TEST(TorvaneWindow, WheelScrollsOnlyInsideTheList) {
  StartOptions start;
  start.tab = Tab{3};
  TestWindow tw(start);
  TorvaneWindow& w = tw.window();
  w.groups.assign(200, FileGroup{});
  w.rebuild_rows();
  const Rect l = w.layout.list;
  // Button 5 is the wheel turned down, three rows a notch.
  w.route(button_event(ButtonPress, l.x + 5, l.y + 5, 5));
  EXPECT_EQ(w.scroll, 3);
  // x + w is the first column past the list, because inside() counts the left edge and not the
  // right one.
  w.route(button_event(ButtonPress, l.x + l.w, l.y + 5, 5));  // just outside
  EXPECT_EQ(w.scroll, 3);
  // The top left pixel is the first one that counts as inside; button 4 takes the three rows back.
  w.route(button_event(ButtonPress, l.x, l.y, 4));
  EXPECT_EQ(w.scroll, 0);
}

// The list's scroll bar: a press on the track below the thumb pages, the
// thumb drags to the end; the bar shows only while the rows overflow.
TEST(TorvaneWindow, ListScrollBarPagesAndDrags) {
  StartOptions start;
  start.tab = Tab{3};
  TestWindow tw(start);
  TorvaneWindow& w = tw.window();
  w.groups.assign(200, FileGroup{});
  w.rebuild_rows();
  const GtkScrollbar& bar = w.list_bar;
  ASSERT_TRUE(bar.visible);
  // Copied now, as the number of rows that fit is the size of a page and is needed after the list
  // has moved.
  const int shown = bar.range.shown;
  ASSERT_GT(shown, 0);
  EXPECT_EQ(bar.range.total, 200);
  // The bar ends 2 pixels short of the list's right edge.
  EXPECT_EQ(bar.x2, w.layout.list.x + w.layout.list.w - 2);
  const int x = (bar.x1 + bar.x2) / 2;
  // At offset 0 the thumb is at the top, so a point 3 pixels above the bar's lower end is on the
  // track below it. The press must move the list by one page.
  w.route(button_event(ButtonPress, x, bar.y2 - 3, 1));
  w.route(button_event(ButtonRelease, x, bar.y2 - 3, 1));
  EXPECT_EQ(w.scroll, shown);
  int top, bottom;
  // Asked again after paging, since the thumb has moved; top + 1 is then sure to hit it.
  w.list_bar.bar.thumb(w.list_bar.range, top, bottom);
  w.route(button_event(ButtonPress, x, top + 1, 1));
  // The pointer goes 400 pixels beyond the bar, so the drag has to stop at the end: 200 - shown is
  // the offset at which the last page is still full.
  w.route(motion_event(x, bar.y2 + 400));
  w.route(button_event(ButtonRelease, x, bar.y2 + 400, 1));
  EXPECT_EQ(w.scroll, 200 - shown);
  // The rows leave the bar's width free.
  EXPECT_LE(w.row_widgets[0].row_label.x2, bar.x1);
  // Two rows fit in the list, so a bar is no longer needed.
  w.groups.assign(2, FileGroup{});
  w.rebuild_rows();
  EXPECT_FALSE(ScrollBar::needed(w.list_bar.range));
}

TEST(TorvaneWindow, AResizeRelayoutsAndAMoveDoesNot) {
  StartOptions start;
  TestWindow tw(start);
  TorvaneWindow& w = tw.window();
  w.find_entry.set_text("abcdef");
  // Any place but the end will do: relayout() puts the cursor at the end, so a 2 that survives
  // shows that it did not run.
  w.find_entry.cursor = w.find_entry.anchor = 2;
  w.dirty = false;
  w.route(configure_event(1280, 800));  // a move: same size
  EXPECT_EQ(w.find_entry.cursor, 2);  // relayout would have reset it
  EXPECT_FALSE(w.dirty);
  w.route(configure_event(760, 560));
  EXPECT_EQ(w.width, 760);
  EXPECT_EQ(w.height, 560);
  EXPECT_TRUE(w.dirty);
  // The length of "abcdef": the new size went through relayout(), which set the text again.
  EXPECT_EQ(w.find_entry.cursor, 6);
  expect_tab_layout(w, 760, 560, 1);
}

TEST(TorvaneWindow, ExposeMarksForRedrawAndTheCloseRequestStops) {
  StartOptions start;
  TestWindow tw(start);
  TorvaneWindow& w = tw.window();
  XEvent expose{};
  expose.type = Expose;
  w.route(expose);
  EXPECT_TRUE(w.dirty);
  XEvent other{};
  other.type = ClientMessage;
  other.xclient.format = 32;
  // The first data item of a close request holds the wm_delete atom. One more than it is a
  // different atom, and the window must go on running.
  other.xclient.data.l[0] = static_cast<long>(w.wm_delete) + 1;
  w.route(other);
  EXPECT_TRUE(w.running);
  // Copied from the refused message, so the atom is the one difference between the two.
  XEvent close = other;
  close.xclient.data.l[0] = static_cast<long>(w.wm_delete);
  w.route(close);
  EXPECT_FALSE(w.running);
}

}  // namespace
}  // namespace torvane
