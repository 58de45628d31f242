#include "engine/edit/restore.h"

#include <filesystem>
#include <limits>

#include "engine/edit/backup_root.h"
#include "engine/edit/manifest.h"
#include "sys/checked_io.h"
#include "sys/path_text.h"
#include "sys/sha256.h"

namespace torvane {

namespace {

namespace fs = std::filesystem;

// A file made again gets its copy's mode, or this one when that cannot be
// read.
constexpr unsigned kNewFileMode = 0600;

// Whether the regular file at `path` holds `content`: then a file the apply
// could not write is as the copy left it, and there was nothing to put
// back. Nothing else is opened, so a FIFO in its place cannot block.
bool holds(const std::string& path, const std::string& content) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(text_path(path), ec))) return false;
  std::string now, err;
  return read_raw(text_path(path), now, err) && now == content;
}

}  // namespace

int32_t restore_backup(const std::string& dir, std::string& err) {
  std::string text, why;
  if (!read_raw(fs::path(text_path(dir)) / "manifest.tsv", text, why)) {
    err = "no manifest.tsv in " + dir;
    return 0;
  }
  BackupRoot root;
  if (!read_backup_root(dir, root, why)) {
    err = "no " + std::string(kBackupRootName) + " in " + dir +
          " to tell its tree (" + why + "); nothing restored";
    return 0;
  }
  int32_t restored = 0;
  std::string copy, target;
  for (const ManifestEntry& entry : parse_manifest(text)) {
    if (!plain_copy_name(entry.backup_name)) {
      err = "cannot restore " + entry.path + ": its copy " +
            entry.backup_name + " is not a file of " + dir;
      continue;
    }
    if (!restore_path(root, entry.path, target)) {
      err = "cannot restore " + entry.path + ": it is not inside " +
            root.given;
      continue;
    }
    const fs::path copy_path = fs::path(text_path(dir)) / entry.backup_name;
    FileStamp stamp;
    if (!read_regular(path_text(copy_path),
                      std::numeric_limits<uint64_t>::max(), copy, stamp,
                      why) ||
        sha256_hex(copy) != entry.hash) {
      err = "backup hash mismatch: " + entry.path;
      continue;
    }
    std::error_code ec;
    const fs::perms perms = fs::symlink_status(copy_path, ec).permissions();
    const unsigned mode =
        ec ? kNewFileMode
           : static_cast<unsigned>(perms & fs::perms::all);
    if (!parent_is_real(target, why)) {
      err = "cannot restore " + entry.path + ": " + why;
      continue;
    }
    bool truncated = false;
    if (!overwrite_file(text_path(target), copy, mode, why, &truncated,
                        entry.mtime)) {
      if (!holds(target, copy))
        err = "cannot restore " + entry.path + ": " + why;
      continue;
    }
    ++restored;
  }
  return restored;
}

}  // namespace torvane
