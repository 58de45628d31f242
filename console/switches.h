// The toggles that the console's text commands (search, replace) and its
// archive commands share on their command lines.
#pragma once

#include <string>

#include "engine/match/opts.h"

namespace torvane {

// When `arg` is one of the shared toggles, applies it and returns true:
//   --find-regex / --no-find-regex        opts.find_regex on / off
//   --replace-regex / --no-replace-regex  opts.replace_regex on / off
//   -i                                    opts.case_sensitive off
//   -w                                    opts.whole_word on
//   --apply                               apply on
// Any other argument changes nothing and gives false. Called on each
// argument in order, the last occurrence of a toggle wins.
bool read_shared_switch(const std::string& arg, Opts& opts, bool& apply);

}  // namespace torvane
