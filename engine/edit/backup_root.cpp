/*
 * Keeps the record of the tree a backup came from and uses it to decide where undo may write. At
 * the accept, the root is stored both as given and as its real path. At undo, the record is read
 * back, and restore_path swaps the given root at the front of a manifest path for the real one,
 * refusing paths that leave the tree. parent_is_real then looks at the disk, which restore_path
 * does not do.
 */
#include "engine/edit/backup_root.h"

#include <filesystem>

#include "sys/checked_io.h"
#include "sys/path_text.h"
#include "sys/real_path.h"

namespace torvane {

namespace {

bool is_separator(char c) { return c == '/' || c == kPathSeparator; }

}  // namespace

bool write_backup_root(const std::string& dir, const BackupRoot& root,
                       std::string& err) {
  return write_new_file(std::filesystem::path(text_path(dir)) / kBackupRootName,
                        root.given + "\n" + root.real + "\n", err);
}

bool record_backup_root(const std::string& dir, const std::string& given,
                        std::string& err) {
  BackupRoot root{given, ""};
  // The real path is found first; if that fails, no file is written.
  return real_path(given, root.real, err) &&
         write_backup_root(dir, root, err);
}

bool read_backup_root(const std::string& dir, BackupRoot& root,
                      std::string& err) {
  std::string text;
  if (!read_raw(std::filesystem::path(text_path(dir)) / kBackupRootName, text,
                err)) {
    return false;
  }
  // For "src\n/w/src\n" the line feeds are at 3 and 10 and the size is 11, giving "src" and
  // "/w/src". Text after the second line feed, or an empty line, is refused, so restore_path can
  // rely on both paths being non-empty.
  const size_t first = text.find('\n');
  const size_t second =
      first == std::string::npos ? first : text.find('\n', first + 1);
  if (second == std::string::npos || second + 1 != text.size() || first == 0 ||
      second == first + 1) {
    err = "it is not two lines";
    return false;
  }
  root.given = text.substr(0, first);
  root.real = text.substr(first + 1, second - first - 1);
  return true;
}

bool restore_path(const BackupRoot& root, const std::string& path,
                  std::string& out) {
  const std::string& given = root.given;
  std::string rel;
  if (path != given) {
    const bool slash = is_separator(given.back());
    // The root must end at a separator: "src" covers "src/a.txt" but not "srcx/a.txt". A root such
    // as "/" already ends in one, so no further separator is required or skipped.
    if (path.compare(0, given.size(), given) != 0 ||
        (!slash && (path.size() == given.size() ||
                    !is_separator(path[given.size()])))) {
      return false;
    }
    rel = path.substr(given.size() + (slash ? 0 : 1));
    if (rel.empty()) return false;
    for (size_t pos = 0; pos <= rel.size();) {
      size_t end = pos;
      while (end < rel.size() && !is_separator(rel[end])) ++end;
      // Only a whole component counts, so a name like "..a" is allowed.
      if (rel.compare(pos, end - pos, "..") == 0 && end - pos == 2) return false;
      pos = end + 1;
    }
  }
  out = root.real;
  if (!rel.empty()) {
    if (!is_separator(out.back())) out += kPathSeparator;
    out += rel;
  }
  return true;
}

bool parent_is_real(const std::string& target, std::string& err) {
  const std::string parent = path_text(text_path(target).parent_path());
  std::string real;
  if (!real_path(parent, real, err)) return false;
  if (real == parent) return true;
  err = "a symbolic link is in its place";
  return false;
}

bool plain_copy_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace torvane
