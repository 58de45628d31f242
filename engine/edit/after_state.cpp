/*
 * Hashes the files that a backup's manifest lists and stores the digests in the manifest's own
 * line format, so one parser reads both. The digests describe the disk at the moment of the call,
 * so recording belongs right after the apply's writes.
 */
#include "engine/edit/after_state.h"

#include <filesystem>
#include <limits>

#include "engine/edit/backup_root.h"
#include "engine/edit/manifest.h"
#include "sys/checked_io.h"
#include "sys/path_text.h"
#include "sys/sha256.h"

namespace torvane {

namespace fs = std::filesystem;

bool record_after_state(const std::string& dir, std::string& err) {
  std::string text;
  if (!read_raw(fs::path(text_path(dir)) / "manifest.tsv", text, err)) {
    err = "no manifest.tsv in " + dir;
    return false;
  }
  BackupRoot root;
  if (!read_backup_root(dir, root, err)) return false;
  std::string lines, target, content, why;
  for (const ManifestEntry& e : parse_manifest(text)) {
    FileStamp stamp;
    // Each test guards the next: a file is opened only once its path resolved and its parent
    // passed. `why` goes unused here, as a skipped file is no failure.
    if (!restore_path(root, e.path, target) || !parent_is_real(target, why) ||
        !read_regular(target, std::numeric_limits<uint64_t>::max(), content,
                      stamp, why))
      continue;
    lines += format_manifest_line(
        {e.backup_name, e.path, sha256_hex(content), stamp.mtime});
  }
  if (!write_new_file(fs::path(text_path(dir)) / kAfterStateName, lines, why)) {
    err = "cannot write " + std::string(kAfterStateName) + ": " + why;
    return false;
  }
  return true;
}

bool read_after_state(const std::string& dir,
                      std::map<std::string, std::string>& hashes) {
  std::string text, err;
  if (!read_raw(fs::path(text_path(dir)) / kAfterStateName, text, err))
    return false;
  // Cleared only after a successful read, so a false return leaves the caller's map as it was.
  hashes.clear();
  for (const ManifestEntry& e : parse_manifest(text)) hashes[e.path] = e.hash;
  return true;
}

}  // namespace torvane
