/*
 * Saves what an undo is about to overwrite into a fresh backup directory that can itself be
 * restored. The old backup's manifest and root record are read first, then each listed file is
 * copied in manifest order, and the new manifest and root record are written last, followed by a
 * sync. The first failure sets err, which ends the loop and leads to removal of the partial
 * directory.
 */
#include "engine/edit/undo_backup.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/edit/backup_root.h"
#include "engine/edit/manifest.h"
#include "sys/backup_dir.h"
#include "sys/checked_io.h"
#include "sys/path_text.h"
#include "sys/sha256.h"

namespace torvane {

namespace fs = std::filesystem;

bool back_up_before_restore(const std::string& dir,
                            const std::string& backup_parent,
                            std::string& saved, std::string& err) {
  err.clear();
  std::string text, why;
  if (!read_raw(fs::path(text_path(dir)) / "manifest.tsv", text, err)) {
    err = "no manifest.tsv in " + dir;
    return false;
  }
  BackupRoot root;
  if (!read_backup_root(dir, root, why)) {
    err = "no " + std::string(kBackupRootName) + " in " + dir +
          " to tell its tree (" + why + ")";
    return false;
  }
  std::string made, manifest, target;
  int k = 0;
  for (const ManifestEntry& e : parse_manifest(text)) {
    std::error_code ec;
    // What the undo leaves alone needs no saving: a path outside the tree,
    // or reached through a link, a link in the file's place, or nothing.
    if (!plain_copy_name(e.backup_name) || !restore_path(root, e.path, target) ||
        !parent_is_real(target, why))
      continue;
    const fs::file_status st = fs::symlink_status(text_path(target), ec);
    if (!fs::exists(st) || fs::is_symlink(st)) continue;
    std::string content;
    FileStamp stamp;
    if (!read_regular(target, std::numeric_limits<uint64_t>::max(), content,
                      stamp, why)) {
      err = "cannot save " + e.path + ": " + why;
      break;
    }
    // The directory is made only once a first file has been read, so a run with nothing to save
    // creates none and returns "" in saved.
    if (made.empty() && !make_backup_dir(backup_parent, made, why)) {
      err = why;
      break;
    }
    // k counts copies, not manifest rows, so skipped entries leave no gap. The number keeps files
    // with equal base names apart, as in 0-a.txt and 1-a.txt.
    const std::string name =
        std::to_string(k++) + "-" + path_text(text_path(e.path).filename());
    const fs::path copy = fs::path(made) / name;
    if (!write_new_file(copy, content, why)) {
      err = "cannot save " + e.path + ": " + why;
      break;
    }
    // perms::all is 0777, so setuid, setgid and sticky bits do not pass to the copy.
    fs::permissions(copy, st.permissions() & fs::perms::all, ec);
    manifest +=
        format_manifest_line({name, e.path, sha256_hex(content), stamp.mtime});
  }
  if (err.empty() && !made.empty() &&
      (!write_new_file(fs::path(made) / "manifest.tsv", manifest, why) ||
       !write_backup_root(made, root, why) || !sync_filesystem(made, why)))
    err = "cannot write manifest.tsv: " + why;
  if (!err.empty()) {
    std::error_code ec;
    if (!made.empty()) fs::remove_all(made, ec);
    return false;
  }
  saved = made;
  return true;
}

}  // namespace torvane
