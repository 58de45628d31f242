// The command line of the vantor-crateseek window: the start-up settings,
// and whether the run asks for the usage or version text instead.
#pragma once

#include <string>
#include <vector>

#include "toolkit/window_side.h"

namespace torvane {

struct WindowSettings {
  std::string archive;            // the archive or folder of archives
  std::string pattern = "Needle";  // the search text
  std::string construct;          // a construct name, or empty
  std::string theme = "dark";
  int width = 1280;
  int height = 800;
  bool autostart = false;  // run a search once the window is up
  bool dravex = false;     // the extraction gate starts ticked
};

enum class WindowCommand {
  kRun,      // open the window
  kHelp,     // print kWindowUsage, exit 0
  kVersion,  // print kWindowVersion, exit 0
};

struct WindowArgs {
  WindowCommand command = WindowCommand::kRun;
  WindowSettings settings;
};

// "vantor-crateseek [--archive PATH] ..." and its two further lines, each
// ending in a line feed.
extern const char kWindowUsage[];
// "vantor-crateseek 1.0.0" and a line feed.
extern const char kWindowVersion[];

// Reads the arguments after the program name from left to right:
// --archive, --pattern, --construct and --theme take the next argument (an
// empty value when there is none); --width and --height take the next as a
// decimal number, and a value that is missing, not a number or below 1
// keeps the default while a larger one is cut to kMaxWindowSide;
// --autostart and --dravex are switches; --help or -h and --version end
// the reading when they are reached. Any other argument beginning with "-"
// is ignored; the first other one is the archive while that is empty.
WindowArgs parse_window_args(const std::vector<std::string>& args);

}  // namespace torvane
