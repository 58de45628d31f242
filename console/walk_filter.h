// The console's --glob and --gitignore switches, as the walk's filter.
#pragma once

#include <string>

#include "console/switches.h"
#include "engine/match/opts.h"

namespace torvane {

// Sets opts.filter from the globs and --gitignore of `args` (ROOT being
// args.operands[0]); the warnings of reading the ignore files above ROOT
// go to standard error. Returns false with `err` set for a malformed glob.
bool set_walk_filter(const ConsoleArgs& args, Opts& opts, std::string& err);

}  // namespace torvane
