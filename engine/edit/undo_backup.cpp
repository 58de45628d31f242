#include "engine/edit/undo_backup.h"

#include <filesystem>
#include <system_error>

#include "sys/backup_dir.h"
#include "sys/checked_io.h"
#include "sys/file_time.h"
#include "engine/edit/manifest.h"
#include "sys/path_text.h"
#include "sys/sha256.h"

namespace torvane {

namespace fs = std::filesystem;

std::string back_up_before_restore(const std::string& dir, std::string& err) {
  err.clear();
  std::string text;
  if (!read_raw(fs::path(dir) / "manifest.tsv", text, err)) {
    err = "no manifest.tsv in " + dir;
    return "";
  }
  std::string saved, manifest, why;
  int k = 0;
  for (const ManifestEntry& e : parse_manifest(text)) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(text_path(e.path), ec);
    // Nothing there to lose, or a link, which the undo does not write
    // through.
    if (!fs::exists(st) || fs::is_symlink(st)) continue;
    std::string content;
    int64_t mtime = 0;
    if (!read_raw(e.path, content, why) ||
        !file_mtime_ns(e.path, mtime, why)) {
      err = "cannot save " + e.path + ": " + why;
      break;
    }
    if (saved.empty() && !make_backup_dir(saved, why)) {
      err = why;
      break;
    }
    const std::string name =
        std::to_string(k++) + "-" + path_text(text_path(e.path).filename());
    if (!write_new_file(fs::path(saved) / name, content, why)) {
      err = "cannot save " + e.path + ": " + why;
      break;
    }
    manifest += format_manifest_line({name, e.path, sha256_hex(content), mtime});
  }
  if (err.empty() && !saved.empty() &&
      (!write_new_file(fs::path(saved) / "manifest.tsv", manifest, why) ||
       !sync_filesystem(saved, why)))
    err = "cannot write manifest.tsv: " + why;
  if (!err.empty()) {
    std::error_code ec;
    if (!saved.empty()) fs::remove_all(saved, ec);
    return "";
  }
  return saved;
}

}  // namespace torvane
