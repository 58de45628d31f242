// Last-write times as recorded in scan results and manifests: nanoseconds
// since the Unix epoch.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace torvane {

// Reads the last-write time of the file at `path` (links followed) into
// `ns`. On failure returns false with `err` set and `ns` unchanged.
bool file_mtime_ns(const std::filesystem::path& path, int64_t& ns,
                   std::string& err);

// Sets the last-write time of the file at `path` (links followed) to `ns`,
// leaving its access time alone. On failure returns false with `err` set.
bool set_file_mtime_ns(const std::filesystem::path& path, int64_t ns,
                       std::string& err);

}  // namespace torvane
