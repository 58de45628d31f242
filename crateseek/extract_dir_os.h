// The platform's half of extract_dir.cpp: what each platform asks of the
// folders above an extraction folder (extract_dir_posix.cpp,
// extract_dir_win32.cpp).
#pragma once

#include <string>

#include "sys/folder_facts.h"

namespace torvane {

// Why the folder `f`, one of those above an extraction folder (the file
// system's or the drive's root when `root`), is refused, or "" when it is
// not: no one but this user (or the system) may rename names in it. On
// POSIX it must belong to this user or root, writable by no one else or
// sticky; on Windows it must be a folder that belongs to this user or the
// system, and give no other account the right to remove names in it
// (FILE_DELETE_CHILD) nor, but for the drive's root, to remove it
// (DELETE).
std::string parent_refusal(const FolderFacts& f, bool root);

}  // namespace torvane
