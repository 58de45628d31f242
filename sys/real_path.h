// Where a file really is, and whether that lies within a root. The applies
// write a file only through its real path, and only when that lies within
// the root the files were found under, so that a link planted in the tree
// cannot make them write a file elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace torvane {

// The absolute path of `path` with every link, "." and ".." resolved. On
// failure returns false with `err` set.
bool real_path(const std::string& path, std::string& out, std::string& err);

#ifdef _WIN32
// The real path of the open file or directory `handle` (a HANDLE), as
// real_path gives it for a path. On failure returns false with `err` set.
bool handle_real_path(void* handle, std::string& out, std::string& err);
#endif

// Whether the real path `file` is the real path `root` itself or lies below
// it.
bool path_within(std::string_view root, std::string_view file);

}  // namespace torvane
