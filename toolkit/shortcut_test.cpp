// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/shortcut.h"

namespace torvane {
namespace {

enum class Act { kShown, kFind, kUndo, kTab1, kScan };

constexpr Shortcut<Act> kTable[] = {
    {ControlMask, 'f', "Ctrl+F", "find", Act::kFind},
    {ControlMask | ShiftMask, 'z', "Ctrl+Shift+Z", "redo", Act::kUndo},
    {Mod1Mask, '1', "Alt+1", "tab 1", Act::kTab1},
    {0, XK_F5, "F5", "scan", Act::kScan},
    {0, 0, "Tab", "next control", Act::kShown},
};

// Exactly the row's modifiers, Caps and Num Lock aside; capital letters
// as their small ones; the rows only shown are never matched.
TEST(Shortcut, MatchesTheKeyWithExactlyItsModifiers) {
  struct Case {
    KeySym keysym;
    unsigned state;
    const char* want;  // the row's keys, or nullptr
  };
  const Case cases[] = {
      {'f', ControlMask, "Ctrl+F"},
      {'F', ControlMask | LockMask, "Ctrl+F"},
      {'f', ControlMask | Mod2Mask, "Ctrl+F"},
      {'f', 0, nullptr},
      {'f', ControlMask | ShiftMask, nullptr},
      {'Z', ControlMask | ShiftMask, "Ctrl+Shift+Z"},
      {'z', ControlMask, nullptr},
      {'1', Mod1Mask, "Alt+1"},
      {'1', 0, nullptr},
      {XK_F5, 0, "F5"},
      {XK_F5, ControlMask, nullptr},
      {0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keysym << " " << c.state);
    KeyInput key;
    key.keysym = c.keysym;
    key.state = c.state;
    const Shortcut<Act>* row =
        find_shortcut(std::span<const Shortcut<Act>>(kTable), key);
    if (c.want == nullptr) {
      EXPECT_EQ(row, nullptr);
    } else {
      ASSERT_NE(row, nullptr);
      EXPECT_STREQ(row->keys, c.want);
    }
  }
}

// The window's rows, then the widgets' keys, padded alike.
TEST(Shortcut, HelpListsEveryRowWithTheKeysPadded) {
  const std::string help =
      shortcut_help(std::span<const Shortcut<Act>>(kTable));
  EXPECT_EQ(help.rfind("  Ctrl+F                find\n"
                       "  Ctrl+Shift+Z          redo\n"
                       "  Alt+1                 tab 1\n"
                       "  F5                    scan\n"
                       "  Tab                   next control\n"
                       "  Tab, Shift+Tab        move the focus",
                       0),
            0u)
      << help;
  EXPECT_NE(help.find("\n  Ctrl+Z, Ctrl+Shift+Z  undo and redo typing in a "
                      "field\n"),
            std::string::npos)
      << help;
}

}  // namespace
}  // namespace torvane
