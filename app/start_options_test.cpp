#include "app/start_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvane {
namespace {

// Rows fill this by position. The three strings and the four ints stand side by side, so
// reordering fields here would still compile while the rows silently changed meaning.
struct Case {
  std::vector<std::string> args;
  StartAction action;
  int tab;
  bool demo;
  std::string root, find, repl;
  int w, h, x, y;
};

// The action of rows in which no switch that answers at once is read; it keeps the rows short.
constexpr auto W = StartAction::kWindow;

TEST(ParseCommandLine, EffectsOfEverySwitch) {
  const Case cases[] = {
      {{}, W, 1, false, "", "", "", 1280, 800, 40, 40},
      // Demo switches: tab and demo; the next argument is the root unless
      // it begins with "-", in which case it is a switch of its own.
      {{"--demo", "d"}, W, 1, true, "d", "", "", 1280, 800, 40, 40},
      {{"--demo-replace", "d"}, W, 2, true, "d", "", "", 1280, 800, 40, 40},
      {{"--demo-files", "d"}, W, 3, true, "d", "", "", 1280, 800, 40, 40},
      {{"--demo-archive", "d"}, W, 4, true, "d", "", "", 1280, 800, 40, 40},
      {{"--demo-archive-replace"}, W, 5, true, "", "", "", 1280, 800, 40, 40},
      {{"--demo", "--tab", "3"}, W, 3, true, "", "", "", 1280, 800, 40, 40},
      {{"--demo", "--replace"}, W, 2, true, "", "", "", 1280, 800, 40, 40},
      // --tab: decimal, non-numbers 0, clamped; demo untouched.
      {{"--tab", "9"}, W, 5, false, "", "", "", 1280, 800, 40, 40},
      {{"--tab", "0"}, W, 1, false, "", "", "", 1280, 800, 40, 40},
      {{"--tab", "x"}, W, 1, false, "", "", "", 1280, 800, 40, 40},
      {{"--tab", "-4"}, W, 1, false, "", "", "", 1280, 800, 40, 40},
      {{"--tab", "4z"}, W, 4, false, "", "", "", 1280, 800, 40, 40},
      {{"--tab", "99999999999999"}, W, 5, false, "", "", "", 1280, 800, 40, 40},
      {{"--tab"}, W, 1, false, "", "", "", 1280, 800, 40, 40},
      {{"--replace"}, W, 2, false, "", "", "", 1280, 800, 40, 40},
      // --size and --pos: fields that do not parse keep their value.
      {{"--size", "900x600"}, W, 1, false, "", "", "", 900, 600, 40, 40},
      {{"--size", "900"}, W, 1, false, "", "", "", 900, 800, 40, 40},
      {{"--size", "x600"}, W, 1, false, "", "", "", 1280, 800, 40, 40},
      {{"--size", "900y600"}, W, 1, false, "", "", "", 900, 800, 40, 40},
      {{"--size", "abc"}, W, 1, false, "", "", "", 1280, 800, 40, 40},
      {{"--size"}, W, 1, false, "", "", "", 1280, 800, 40, 40},
      // Sizes the X server would refuse: below 1 keeps the value, above
      // the cap is capped.
      {{"--size", "0x0"}, W, 1, false, "", "", "", 1280, 800, 40, 40},
      {{"--size", "-5x-7"}, W, 1, false, "", "", "", 1280, 800, 40, 40},
      {{"--size", "99999x20000"}, W, 1, false, "", "", "", 16384, 16384, 40, 40},
      {{"--size", "300x200", "--size", "0x100"}, W, 1, false, "", "", "", 300,
       100, 40, 40},
      {{"--pos", "-3,7"}, W, 1, false, "", "", "", 1280, 800, -3, 7},
      {{"--pos", "5"}, W, 1, false, "", "", "", 1280, 800, 5, 40},
      // Texts and the bare root.
      {{"--find", "a b"}, W, 1, false, "", "a b", "", 1280, 800, 40, 40},
      {{"--find", "-x"}, W, 1, false, "", "-x", "", 1280, 800, 40, 40},
      {{"--repl", "r"}, W, 1, false, "", "", "r", 1280, 800, 40, 40},
      {{"--find"}, W, 1, false, "", "", "", 1280, 800, 40, 40},
      {{"src"}, W, 1, false, "src", "", "", 1280, 800, 40, 40},
      {{"a", "b"}, W, 1, false, "b", "", "", 1280, 800, 40, 40},
      {{""}, W, 1, false, "", "", "", 1280, 800, 40, 40},
      {{"-q", "--unknown"}, W, 1, false, "", "", "", 1280, 800, 40, 40},
      // A consumed value is not examined again.
      {{"--find", "--version"}, W, 1, false, "", "--version", "", 1280, 800,
       40, 40},
      {{"--size", "src"}, W, 1, false, "", "", "", 1280, 800, 40, 40},
      // Switches that answer at once stop the reading.
      {{"--version", "--tab", "3"}, StartAction::kVersion, 1, false, "", "", "",
       1280, 800, 40, 40},
      {{"--tab", "3", "--help", "x"}, StartAction::kHelp, 3, false, "", "", "",
       1280, 800, 40, 40},
      {{"-h"}, StartAction::kHelp, 1, false, "", "", "", 1280, 800, 40, 40},
      {{"--selftest"}, StartAction::kSelftest, 1, false, "", "", "", 1280, 800,
       40, 40},
      {{"x", "--cli"}, StartAction::kCli, 1, false, "x", "", "", 1280, 800, 40,
       40},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += "[" + a + "]";
    const StartRequest r = parse_command_line(c.args);
    const StartOptions& o = r.options;
    EXPECT_EQ(r.action, c.action) << what;
    EXPECT_EQ(tab_number(o.tab), c.tab) << what;
    EXPECT_EQ(o.demo, c.demo) << what;
    EXPECT_EQ(o.root, c.root) << what;
    EXPECT_EQ(o.find, c.find) << what;
    EXPECT_EQ(o.repl, c.repl) << what;
    EXPECT_EQ(o.win_w, c.w) << what;
    EXPECT_EQ(o.win_h, c.h) << what;
    EXPECT_EQ(o.win_x, c.x) << what;
    EXPECT_EQ(o.win_y, c.y) << what;
  }
}

TEST(UsageText, NamesTheManualPageInsteadOfAnotherProgram) {
  const std::string u = usage_text();
  EXPECT_EQ(u.rfind("Torvane 1.2.0\n  torvane [switches] [ROOT]\n", 0), 0u);
  EXPECT_EQ(u.find("python3"), std::string::npos);
  const std::string last = "See the manual page torvane(1) for the whole of it.\n";
  EXPECT_EQ(u.substr(u.size() - last.size()), last);
}

}  // namespace
}  // namespace torvane
