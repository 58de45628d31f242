// The platform's half of extract_dir.cpp: what each platform asks of the
// folders above an extraction folder (extract_dir_posix.cpp,
// extract_dir_win32.cpp).
#pragma once

#include <string>

namespace torvane {

// Whether no one but this user (or root) can rename names in the folders
// above `path`: on POSIX each must be a folder that belongs to this user or
// root, writable by no one else or sticky. Windows answers with the
// folder's own access list alone, so there it is always true. On failure
// returns false with `err` set to the reason.
bool parents_check(const std::string& path, std::string& err);

}  // namespace torvane
