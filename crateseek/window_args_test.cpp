/*
 * Runs parse_window_args over a table of argument lists and checks the command and each settings
 * field it returns. A row states its expected settings as changes to the defaults, so a wrongly
 * altered field shows up even where the row is about another one. A second test pins the usage and
 * version texts byte for byte.
 */
#include "crateseek/window_args.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> args;
  WindowCommand command;
  WindowSettings want;
};

// Starts from the default settings, so a row names only the fields its arguments change. The
// lambdas passed in capture nothing, which lets them convert to the plain function pointer taken
// here.
WindowSettings with(void (*f)(WindowSettings&)) {
  WindowSettings s;
  f(s);
  return s;
}

TEST(WindowArgs, ReadsArgumentsLeftToRight) {
  const Case cases[] = {
      {"defaults", {}, WindowCommand::kRun, {}},
      {"values",
       {"--archive", "a.zip", "--pattern", "-x", "--construct", "todo",
        "--theme", "ocean", "--width", "900", "--height", "600",
        "--autostart", "--dravex"},
       WindowCommand::kRun,
       with([](WindowSettings& s) {
         s.archive = "a.zip";
         s.pattern = "-x";  // a value may begin with "-"
         s.construct = "todo";
         s.theme = "ocean";
         s.width = 900;
         s.height = 600;
         s.autostart = s.dravex = true;
       })},
      {"value missing at the end", {"--pattern"}, WindowCommand::kRun,
       with([](WindowSettings& s) { s.pattern = ""; })},
      {"first bare argument is the archive", {"one.zip", "two.zip"},
       WindowCommand::kRun,
       with([](WindowSettings& s) { s.archive = "one.zip"; })},
      {"bare argument after --archive is ignored",
       {"--archive", "a.zip", "b.zip"}, WindowCommand::kRun,
       with([](WindowSettings& s) { s.archive = "a.zip"; })},
      {"unknown dash arguments are ignored", {"-x", "--frob", "-", "c.tar"},
       WindowCommand::kRun,
       with([](WindowSettings& s) { s.archive = "c.tar"; })},
      {"bad sizes keep the defaults",
       {"--width", "foo", "--height", "0"}, WindowCommand::kRun, {}},
      {"negative and missing sizes keep the defaults",
       {"--width", "-5", "--height"}, WindowCommand::kRun, {}},
      {"huge sizes are capped",
       {"--width", "99999999999999999999", "--height", "16385"},
       WindowCommand::kRun, with([](WindowSettings& s) {
         // strtol stops at LONG_MAX for the twenty-digit width, and that value must still be cut
         // to the cap. The height of 16385 must end at the same cap.
         s.width = s.height = kMaxWindowSide;
       })},
      {"leading digits count", {"--width", "800px"}, WindowCommand::kRun,
       with([](WindowSettings& s) { s.width = 800; })},
      {"help acts when reached", {"--archive", "a", "-h", "--version"},
       WindowCommand::kHelp, with([](WindowSettings& s) { s.archive = "a"; })},
      {"version acts when reached", {"--version", "--help"},
       WindowCommand::kVersion, {}},
      {"a help switch as a value is a value", {"--pattern", "--help"},
       WindowCommand::kRun,
       with([](WindowSettings& s) { s.pattern = "--help"; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowArgs got = parse_window_args(c.args);
    EXPECT_EQ(got.command, c.command);
    // Settings are compared for the help and version rows too: "--archive a -h" must return kHelp
    // with the archive already set to "a", since reading stops at the switch without undoing what
    // came before.
    const WindowSettings& s = got.settings;
    EXPECT_EQ(s.archive, c.want.archive);
    EXPECT_EQ(s.pattern, c.want.pattern);
    EXPECT_EQ(s.construct, c.want.construct);
    EXPECT_EQ(s.theme, c.want.theme);
    EXPECT_EQ(s.width, c.want.width);
    EXPECT_EQ(s.height, c.want.height);
    EXPECT_EQ(s.autostart, c.want.autostart);
    EXPECT_EQ(s.dravex, c.want.dravex);
  }
}

TEST(WindowArgs, UsageAndVersionTexts) {
  EXPECT_STREQ(kWindowVersion, "vantor-crateseek 1.0.0\n");
  // The literal is broken at other places than the one in window_args.cpp, but adjacent pieces
  // join into one string, so only the joined text counts.
  EXPECT_STREQ(kWindowUsage,
               "vantor-crateseek [--archive PATH] [--pattern P] [--construct "
               "C]\n  [--theme dark|light|ocean|sunset] [--width N] "
               "[--height N] [--autostart] [--dravex]\n"
               "CLI: crateseek search|list|extract ... (see README)\n");
}

}  // namespace
}  // namespace torvane
