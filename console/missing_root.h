// The console's word on a root that is not there: the commands still run
// and report nothing found, but a mistyped path must not pass for a clean
// search.
#pragma once

#include <string>

namespace torvane {

// Prints "warning: ROOT: no such file or directory" on standard error when
// nothing exists at `root` (links followed).
void warn_if_missing(const std::string& root);

}  // namespace torvane
