#include "engine/edit/restore.h"

#include <filesystem>

#include "sys/checked_io.h"
#include "engine/edit/manifest.h"
#include "sys/sha256.h"

namespace torvane {

namespace {

// Whether the regular file at `path` holds `content`: then a file the apply
// could not write is as the copy left it, and there was nothing to put
// back. Nothing else is opened, so a FIFO in its place cannot block.
bool holds(const std::string& path, const std::string& content) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return false;
  std::string now, err;
  return read_raw(path, now, err) && now == content;
}

}  // namespace

int32_t restore_backup(const std::string& dir, std::string& err) {
  namespace fs = std::filesystem;
  std::string text, why;
  if (!read_raw(fs::path(dir) / "manifest.tsv", text, why)) {
    err = "no manifest.tsv in " + dir;
    return 0;
  }
  int32_t restored = 0;
  std::string copy;
  for (const ManifestEntry& entry : parse_manifest(text)) {
    if (!read_raw(fs::path(dir) / entry.backup_name, copy, why) ||
        sha256_hex(copy) != entry.hash) {
      err = "backup hash mismatch: " + entry.path;
      continue;
    }
    bool truncated = false;
    if (!overwrite_file(entry.path, copy, true, why, &truncated,
                        entry.mtime)) {
      if (!holds(entry.path, copy))
        err = "cannot restore " + entry.path + ": " + why;
      continue;
    }
    ++restored;
  }
  return restored;
}

}  // namespace torvane
