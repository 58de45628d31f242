// Last-write times as recorded in scan results and manifests: nanoseconds
// since the Unix epoch.
#pragma once

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdint>
#include <filesystem>
#include <string>

namespace torvane {

#ifndef _WIN32
// The last-write time in `st`.
int64_t stat_mtime_ns(const struct stat& st);
#endif

// Reads the last-write time of the file at `path` (links followed) into
// `ns`. On failure returns false with `err` set and `ns` unchanged.
bool file_mtime_ns(const std::filesystem::path& path, int64_t& ns,
                   std::string& err);

// Sets the last-write time of the file at `path` (links followed) to `ns`,
// leaving its access time alone. On failure returns false with `err` set.
bool set_file_mtime_ns(const std::filesystem::path& path, int64_t ns,
                       std::string& err);

// The same for the open file `fd`.
bool set_fd_mtime_ns(int fd, int64_t ns, std::string& err);

}  // namespace torvane
