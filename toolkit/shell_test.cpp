// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/shell.h"

#include <functional>
#include <string>
#include <vector>

#include "draw/testutil.h"
#include "toolkit/button.h"
#include "toolkit/check_button.h"
#include "toolkit/combo_box_text.h"
#include "toolkit/entry.h"
#include "toolkit/label.h"
#include "toolkit/progress_bar.h"
#include "toolkit/scrollbar.h"
#include "toolkit/testutil.h"
#include "toolkit/text_view.h"
#include "toolkit/widget.h"

namespace torvane {
namespace {

using Log = std::vector<std::string>;

// Widgets that record what the shell asks of them. A label only draws; a
// button also takes presses on its rectangle and releases; a field also
// takes keys while focused and motion; a list also has a drop-down.
struct FakeLabel {
  std::string name;
  Log* log = nullptr;
  int x1 = 0, x2 = 0;
  bool visible = true;
  bool sensitive = true;
  bool has_focus = false;
  void draw() { log->push_back("draw " + name); }
};

struct FakeButton : FakeLabel {
  bool on_button_press(int x, int, int) {
    log->push_back("press " + name);
    if (x < x1 || x > x2) return false;
    has_focus = true;
    return true;
  }
  bool on_button_release(int, int, int) {
    log->push_back("release " + name);
    return false;
  }
};

struct FakeField : FakeButton {
  int keys = 0;  // keys taken
  bool on_key(KeySym, const char*) {
    if (!has_focus) return false;
    ++keys;
    return true;
  }
  bool on_motion(int, int) {
    log->push_back("motion " + name);
    return false;
  }
};

struct FakeList : FakeButton {
  bool popup_open = false;
};

template <typename T>
T fake(const char* name, Log* log, int x1 = 0, int x2 = 0) {
  T w;
  w.name = name;
  w.log = log;
  w.x1 = x1;
  w.x2 = x2;
  return w;
}

class TestWindow : public Shell<TestWindow> {
 public:
  explicit TestWindow(const ShellWindow& x) : Shell(x, 200, 100) {}

  template <typename F>
  void for_each_widget(F&& f) {
    f("caption", caption);
    f("list", list);
    f("field", field);
    f("button", button);
  }

  Log log;
  FakeLabel caption = fake<FakeLabel>("caption", &log);
  FakeList list = fake<FakeList>("list", &log, 0, 10);
  FakeField field = fake<FakeField>("field", &log, 20, 30);
  FakeButton button = fake<FakeButton>("button", &log, 40, 50);
  int resizes = 0;
  bool window_keys = false;  // take_key takes every key

 private:
  friend class Shell<TestWindow>;
  void resized() { ++resizes; }
  void draw_backdrop() { log.push_back("backdrop"); }
  bool take_shortcut(const KeyInput&) { return window_keys; }
};

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    ShellSpec spec;
    spec.title = "shell test";
    spec.width = 200;
    spec.height = 100;
    std::string err;
    EXPECT_TRUE(open_shell_window(display, spec, x, err)) << err;
  }
  ~ShellTest() override {
    XDestroyWindow(display, x.window);
    XSync(display, True);
  }

  XEvent button(int type, int px) {
    XEvent e{};
    e.type = type;
    e.xbutton.x = px;
    e.xbutton.y = 5;
    e.xbutton.button = 1;
    return e;
  }
  XEvent key(KeySym keysym, unsigned state = 0) {
    XEvent e{};
    e.type = KeyPress;
    e.xkey.display = display;
    e.xkey.keycode = XKeysymToKeycode(display, keysym);
    e.xkey.state = state;
    return e;
  }

  Display* display = testing::test_display();
  ShellWindow x;
};

TEST_F(ShellTest, DrawsInListOrderWithTheDropDownsLast) {
  TestWindow w(x);
  const int flushes = testing::xlib_calls().flush;
  w.redraw();
  EXPECT_EQ(w.log, (Log{"backdrop", "draw caption", "draw field",
                        "draw button", "draw list"}));
  // One frame, one flush: the Windows backend presents the window on it.
  EXPECT_EQ(testing::xlib_calls().flush, flushes + 1);
}

// The frame's one flush is the redraw's, so no widget flushes as it draws.
TEST(WidgetDraw, NoWidgetFlushes) {
  testing::StyledSurface s;
  auto label = s.make<GtkLabel>(0, 0, 100, 20);
  auto button = s.make<GtkButton>(0, 20, 100, 20);
  auto check = s.make<GtkCheckButton>(0, 40, 100, 20);
  auto entry = s.make<GtkEntry>(0, 60, 100, 20);
  entry.has_focus = true;
  auto combo = s.make<GtkComboBoxText>(0, 80, 100, 20);
  combo.append_text("one");
  combo.append_text("two");
  combo.popup_open = true;
  auto view = s.make<GtkTextView>(100, 0, 200, 100);
  view.text = "one\ntwo\n";
  auto bar = s.make<GtkScrollbar>(300, 0, 12, 100);
  GtkProgressBar progress;
  place(progress, s.surface.display(), s.surface.screen(),
        s.surface.pixmap(), s.surface.gc(), &s.manager, 0, 200, 100, 20);
  const int flushes = testing::xlib_calls().flush;
  label.draw();
  button.draw();
  check.draw();
  entry.draw();
  combo.draw();
  view.draw();
  bar.draw();
  progress.draw();
  EXPECT_EQ(testing::xlib_calls().flush, flushes);
}

// A caption longer than its box is cut inside the box: no text colour
// lands beside it.
TEST(WidgetDraw, CaptionsStayInTheirBoxes) {
  testing::StyledSurface s(true, 300, 40);
  const std::string caption = "A caption much longer than the box";
  auto label = s.make<GtkLabel>(100, 5, 60, 30);
  label.text = caption;
  auto button = s.make<GtkButton>(100, 5, 60, 30);
  button.text = caption;
  auto check = s.make<GtkCheckButton>(100, 5, 60, 30);
  check.text = caption;
  auto combo = s.make<GtkComboBoxText>(100, 5, 80, 30);
  combo.append_text(caption);
  const std::function<void()> draws[] = {
      [&] { label.draw(); }, [&] { button.draw(); }, [&] { check.draw(); },
      [&] { combo.draw(); }};
  const unsigned long fg = s.surface.rgb(testing::kFg.r, testing::kFg.g,
                                         testing::kFg.b);
  for (std::size_t i = 0; i < std::size(draws); ++i) {
    s.surface.clear(255, 255, 255);
    draws[i]();
    EXPECT_EQ(s.surface.count(0, 0, 99, 40, fg), 0) << "widget " << i;
    EXPECT_EQ(s.surface.count(182, 0, 118, 40, fg), 0) << "widget " << i;
    EXPECT_GT(s.surface.count(100, 5, 60, 30, fg), 0) << "widget " << i;
  }
}

// Presses go to the drop-downs first, then in list order, and stop at the
// first taker, which has the focus alone; a press nobody takes changes no
// focus and is drawn only when it closed an open list.
TEST_F(ShellTest, APressGoesToTheFirstTakerWhichHasTheFocusAlone) {
  struct Case {
    int x;
    bool list_open;
    Log presses;
    const char* focused;  // nullptr: the field keeps it
    bool dirty;
  };
  const Case cases[] = {
      {25, false, {"press list", "press field"}, "field", true},
      {45, false, {"press list", "press field", "press button"}, "button",
       true},
      {5, false, {"press list"}, "list", true},
      {100, false, {"press list", "press field", "press button"}, nullptr,
       false},
      {100, true, {"press list", "press field", "press button"}, nullptr,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    TestWindow w(x);
    w.field.has_focus = true;
    w.list.popup_open = c.list_open;
    w.route(button(ButtonPress, c.x));
    EXPECT_EQ(w.log, c.presses);
    const std::string focused = c.focused != nullptr ? c.focused : "field";
    EXPECT_EQ(w.list.has_focus, focused == "list");
    EXPECT_EQ(w.field.has_focus, focused == "field");
    EXPECT_EQ(w.button.has_focus, focused == "button");
    EXPECT_EQ(w.dirty, c.dirty);
  }
}

TEST_F(ShellTest, ReleasesAndMotionReachEveryWidgetThatTakesThem) {
  TestWindow w(x);
  w.route(button(ButtonRelease, 45));
  XEvent motion{};
  motion.type = MotionNotify;
  w.route(motion);
  EXPECT_EQ(w.log, (Log{"release list", "release field", "release button",
                        "motion field"}));
}

TEST_F(ShellTest, KeysGoToTheWindowFirstThenToTheFocusedWidgetOnly) {
  TestWindow w(x);
  w.route(key(XK_a));
  EXPECT_EQ(w.field.keys, 0);
  EXPECT_FALSE(w.dirty);
  w.route(button(ButtonPress, 25));
  w.dirty = false;
  w.route(key(XK_a));
  EXPECT_EQ(w.field.keys, 1);
  EXPECT_TRUE(w.dirty);
  w.window_keys = true;
  w.route(key(XK_b));
  EXPECT_EQ(w.field.keys, 1);
}

// Tab and Shift+Tab walk the widgets that take presses in list order,
// wrapping, past those hidden or insensitive; the label never has the focus.
TEST_F(ShellTest, TabWalksTheFocusOrder) {
  struct Case {
    const char* name;
    const char* hidden;  // a widget made invisible, or nullptr
    std::vector<unsigned> steps;  // the state of each Tab: 0 or ShiftMask
    std::vector<std::string> focused;  // after each step
  };
  const Case cases[] = {
      {"forward from nothing wraps", nullptr, {0, 0, 0, 0},
       {"list", "field", "button", "list"}},
      {"backward from nothing starts at the end", nullptr,
       {ShiftMask, ShiftMask, ShiftMask},
       {"button", "field", "list"}},
      {"hidden widgets are passed over", "field", {0, 0, 0},
       {"list", "button", "list"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWindow w(x);
    if (c.hidden != nullptr) w.field.visible = false;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      w.route(key(XK_Tab, c.steps[i]));
      std::string focused;
      w.for_each_widget([&](std::string_view name, auto& widget) {
        if (widget.has_focus) focused += std::string(name);
      });
      EXPECT_EQ(focused, c.focused[i]) << "step " << i;
      EXPECT_TRUE(w.dirty);
    }
  }
}

// Focus that moves off a drop-down closes its list; a widget that was
// focused and then hidden hands the focus on to its neighbours.
TEST_F(ShellTest, TabClosesTheListItLeavesAndStepsOffAHiddenFocus) {
  TestWindow w(x);
  w.list.has_focus = w.list.popup_open = true;
  w.route(key(XK_Tab));
  EXPECT_TRUE(w.field.has_focus);
  EXPECT_FALSE(w.list.popup_open);
  w.field.visible = false;
  w.route(key(XK_Tab));
  EXPECT_TRUE(w.button.has_focus);
  w.button.has_focus = false;
  w.field.has_focus = true;
  w.route(key(XK_Tab, ShiftMask));
  EXPECT_TRUE(w.list.has_focus);
}

TEST_F(ShellTest, ExposeConfigureAndTheCloseRequest) {
  TestWindow w(x);
  XEvent e{};
  e.type = ConfigureNotify;
  e.xconfigure.width = 200;
  e.xconfigure.height = 100;
  w.route(e);  // a move
  EXPECT_EQ(w.resizes, 0);
  EXPECT_FALSE(w.dirty);
  e.xconfigure.width = 300;
  w.route(e);
  EXPECT_EQ(w.resizes, 1);
  EXPECT_EQ(w.width, 300);
  EXPECT_EQ(w.height, 100);
  EXPECT_TRUE(w.dirty);

  w.dirty = false;
  XEvent expose{};
  expose.type = Expose;
  w.route(expose);
  EXPECT_TRUE(w.dirty);

  XEvent close{};
  close.type = ClientMessage;
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(w.wm_delete) + 1;
  w.route(close);
  EXPECT_TRUE(w.running);
  close.xclient.data.l[0] = static_cast<long>(w.wm_delete);
  w.route(close);
  EXPECT_FALSE(w.running);
}

}  // namespace
}  // namespace torvane
