// The window program's command line: what it asks for, and the values the
// window starts with.
#pragma once

#include <string>
#include <vector>

#include "app/tab.h"
#include "toolkit/window_side.h"

namespace torvane {

struct StartOptions {
  Tab tab = Tab::kFind;
  bool demo = false;    // one of the demonstration set-ups
  std::string root;     // empty: the path field shows "."
  std::string find;     // empty: the set-up's own
  std::string repl;
  int win_w = 1280;     // 1..kMaxWindowSide
  int win_h = 800;
  int win_x = 40;
  int win_y = 40;
};

// What the command line asks for: the window, or one of the switches that
// answer at once and end the program without a window.
enum class StartAction {
  kWindow,
  kVersion,   // --version
  kHelp,      // --help, -h
  kSelftest,  // --selftest
  kCli,       // --cli
};

struct StartRequest {
  StartAction action = StartAction::kWindow;
  StartOptions options;  // as far as the arguments were read
};

// Reads the arguments (the program name left out) from the first to the
// last; each is compared with every switch in a fixed order, so one
// argument can satisfy several tests, and a switch that takes a value
// consumes the next argument, when there is one, before the later tests of
// the same argument run. Stops at the first switch that answers at once.
//
//   --version, --selftest, --cli   answer at once
//   --demo[-replace|-files|-archive|-archive-replace] [DIR]
//                    tab 1..5 and demo; DIR (not beginning with "-")
//                    becomes the root
//   --tab N          N in decimal, a non-number counting as 0, clamped to
//                    1..5; demo unchanged
//   --replace        tab 2
//   --size WxH       each field that parses as a number of at least 1 is
//                    taken, capped at kMaxWindowSide; others keep their
//                    value
//   --pos X,Y        each field that parses is taken
//   --find TEXT, --repl TEXT
//   ARG              any other non-empty argument not beginning with "-"
//                    becomes the root
//   --help, -h       answer at once
//
// Other arguments, and a value switch that is the last argument, do
// nothing.
StartRequest parse_command_line(const std::vector<std::string>& args);

// The usage text of --help.
std::string usage_text();

}  // namespace torvane
