// Last-write times as recorded in scan results and manifests: nanoseconds
// since the Unix epoch.
#pragma once

#include <cstdint>
#include <filesystem>

namespace torvane {

// The last-write time of the file at `path` (links followed), or 0 when it
// cannot be read.
int64_t file_mtime_ns(const std::filesystem::path& path);

// Sets the last-write time of the file at `path` (links followed) to `ns`,
// leaving its access time alone. Returns false when that fails.
bool set_file_mtime_ns(const std::filesystem::path& path, int64_t ns);

}  // namespace torvane
