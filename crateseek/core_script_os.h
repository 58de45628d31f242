// The platform's half of core_script.cpp (core_script_posix.cpp,
// core_script_win32.cpp).
#pragma once

namespace torvane {

// Sets kCoreProgramDirVariable in this process's environment to the
// directory of this program's executable, or removes it when that cannot
// be read.
void set_program_dir_variable();

}  // namespace torvane
