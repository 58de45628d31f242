// The check made before anything is extracted into a folder.
#pragma once

#include <string>

namespace torvane {

// Makes sure that extraction may write into `path`: a missing folder is
// created private to this user (mode 0700; on Windows an access list for
// this user alone; its parent must exist); an existing one must be a real
// folder, not a symbolic link (on Windows no reparse point of any kind),
// owned by this user and not writable by group or others (on Windows by
// no other account than SYSTEM and the Administrators), since anyone who
// could write there could plant links that extraction would follow. Each
// folder above it (its real path, up to the root) must belong to this user
// or the system and let no one else rename names in it (on POSIX: writable
// by no one else unless its sticky bit is set; on Windows: no other
// account may remove names in it, nor remove it below the drive's root),
// since whoever can rename names in a parent can swap the folder for one
// of their own. See folder_facts.h. Returns false with
// `err` saying why the folder is refused; nothing is changed then.
bool prepare_extract_dir(const std::string& path, std::string& err);

}  // namespace torvane
