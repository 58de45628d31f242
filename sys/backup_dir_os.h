// The platform's half of backup_dir.cpp (backup_dir_posix.cpp,
// backup_dir_win32.cpp): the local time, and claiming a name with one mkdir.
#pragma once

#include <ctime>
#include <string>

namespace torvane {

// The local time of `now` in `local`; false when it cannot be had.
bool local_time(std::time_t now, std::tm& local);

// Creates the directory `name` (on POSIX readable by its owner alone) with
// one mkdir. On failure returns false with errno saying why.
bool claim_dir(const std::string& name);

}  // namespace torvane
