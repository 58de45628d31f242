// The crateseek core script that the programs carry, and writing it to a
// file that a Python 3 interpreter can run.
#pragma once

#include <string>
#include <string_view>

namespace torvane {

// The exact text of the core script.
std::string_view core_script_text();

// Creates a new file "vantor-crateseek-core-XXXXXX.py" in `dir` (usually
// temp_root() of engine/private_dir.h), the six characters chosen so that
// the name is new there (created exclusively, mode 0600), and writes the
// whole script text to it. Returns the file's
// path, or "" with `err` set; nothing is left behind on failure.
std::string write_core_script(const std::string& dir, std::string& err);

}  // namespace torvane
