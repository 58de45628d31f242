// The crateseek core script that the programs carry, and writing it out to
// be run by a Python 3 interpreter.
#pragma once

#include <string>
#include <string_view>

#include "sys/python_script.h"

namespace torvane {

// The exact text of the core script.
std::string_view core_script_text();

// Where the core script is written: $TEMP, else $TMPDIR, else /tmp (an
// empty variable counts as unset).
std::string core_temp_root();

// The environment variable through which the core learns the directory of
// the program that runs it; the core looks for "morvy-bin" there.
inline constexpr char kCoreProgramDirVariable[] = "CRATESEEK_PROGRAM_DIR";

// Writes the core script as "vantor-crateseek-core-XXXXXX.py" (the six
// characters new each time) in a fresh private directory under
// core_temp_root() (refused, naming TEMP, as check_temp_root says) into
// `script`, which holds none yet. Returns false with `err` saying why the
// script could not be written. The core is started with no interpreter
// options: script.start(child, output, {}, args, err).
// Also sets kCoreProgramDirVariable, for every core started afterwards, to
// the directory of this program's executable (or removes it when that
// cannot be read, so that no inherited value stands in for it).
bool write_core_script(PythonScript& script, std::string& err);

}  // namespace torvane
