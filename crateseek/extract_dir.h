// The check made before anything is extracted into a folder.
#pragma once

#include <string>

namespace torvane {

// Makes sure that extraction may write into `path`: a missing folder is
// created with mode 0700 (its parent must exist); an existing one must be
// a real folder, not a symbolic link, owned by this user and not writable
// by group or others, since anyone who could write there could plant links
// that extraction would follow. Returns false with `err` saying why the
// folder is refused; nothing is changed then.
bool prepare_extract_dir(const std::string& path, std::string& err);

}  // namespace torvane
