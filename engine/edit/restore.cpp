#include "engine/edit/restore.h"

#include <filesystem>
#include <limits>
#include <map>

#include "engine/edit/after_state.h"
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

// Whether the file at `target` was changed after the apply: it is there
// and holds neither what the apply left (`after`) nor the copy (`copy`).
bool changed_since(const std::string& target, const std::string& after,
                   const std::string& copy_hash) {
  std::string now, why;
  FileStamp stamp;
  if (!read_regular(target, std::numeric_limits<uint64_t>::max(), now, stamp,
                    why))
    return false;
  const std::string hash = sha256_hex(now);
  return hash != after && hash != copy_hash;
}

}  // namespace

RestoreOutcome restore_backup_each(const std::string& dir, bool keep_changed) {
  RestoreOutcome out;
  std::string text, why;
  if (!read_raw(fs::path(text_path(dir)) / "manifest.tsv", text, why)) {
    out.problems.push_back("no manifest.tsv in " + dir);
    return out;
  }
  BackupRoot root;
  if (!read_backup_root(dir, root, why)) {
    out.problems.push_back("no " + std::string(kBackupRootName) + " in " +
                           dir + " to tell its tree (" + why +
                           "); nothing restored");
    return out;
  }
  std::map<std::string, std::string> after;
  keep_changed = keep_changed && read_after_state(dir, after);
  std::string copy, target;
  for (const ManifestEntry& entry : parse_manifest(text)) {
    if (!plain_copy_name(entry.backup_name)) {
      out.problems.push_back("cannot restore " + entry.path + ": its copy " +
                             entry.backup_name + " is not a file of " + dir);
      continue;
    }
    if (!restore_path(root, entry.path, target)) {
      out.problems.push_back("cannot restore " + entry.path +
                             ": it is not inside " + root.given);
      continue;
    }
    const fs::path copy_path = fs::path(text_path(dir)) / entry.backup_name;
    FileStamp stamp;
    if (!read_regular(path_text(copy_path),
                      std::numeric_limits<uint64_t>::max(), copy, stamp,
                      why) ||
        sha256_hex(copy) != entry.hash) {
      out.problems.push_back("backup hash mismatch: " + entry.path);
      continue;
    }
    std::error_code ec;
    const fs::perms perms = fs::symlink_status(copy_path, ec).permissions();
    const unsigned mode =
        ec ? kNewFileMode
           : static_cast<unsigned>(perms & fs::perms::all);
    if (!parent_is_real(target, why)) {
      out.problems.push_back("cannot restore " + entry.path + ": " + why);
      continue;
    }
    if (keep_changed) {
      const auto it = after.find(entry.path);
      if (it != after.end() && changed_since(target, it->second, entry.hash)) {
        out.changed.push_back(entry.path);
        continue;
      }
    }
    bool truncated = false;
    if (!overwrite_file(text_path(target), copy, mode, why, &truncated,
                        entry.mtime)) {
      if (!holds(target, copy))
        out.problems.push_back("cannot restore " + entry.path + ": " + why);
      continue;
    }
    out.restored.push_back(entry.path);
  }
  return out;
}

int32_t restore_backup(const std::string& dir, std::string& err) {
  const RestoreOutcome out = restore_backup_each(dir);
  if (!out.problems.empty()) err = out.problems.back();
  return static_cast<int32_t>(out.restored.size());
}

}  // namespace torvane
