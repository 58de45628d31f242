// "root.txt": the tree that a backup directory's files came from, kept
// beside its manifest (whose format it leaves alone), so that undo writes
// only inside that tree. Two lines, each ended by a line feed: the root as
// the accept was given it, with which every manifest path begins, and the
// root's real path (real_path) at the accept.
#pragma once

#include <string>
#include <string_view>

namespace torvane {

inline constexpr std::string_view kBackupRootName = "root.txt";

struct BackupRoot {
  std::string given;  // as the accept was given it
  std::string real;   // its real path then
};

// Writes `root` as the new file `dir`/root.txt. On failure returns false
// with `err` set.
bool write_backup_root(const std::string& dir, const BackupRoot& root,
                       std::string& err);

// Records `given` (with its real path now) as the root of the backup
// directory `dir` that another made: the archive helper's. On failure
// returns false with `err` set.
bool record_backup_root(const std::string& dir, const std::string& given,
                        std::string& err);

// Reads `dir`/root.txt into `root`. On failure (missing, unreadable, not
// two lines) returns false with `err` set.
bool read_backup_root(const std::string& dir, BackupRoot& root,
                      std::string& err);

// Where undo writes the manifest path `path` back: the real root followed
// by what follows the given root in `path`. Returns false when `path` does
// not begin with the given root or steps out of it with "..".
bool restore_path(const BackupRoot& root, const std::string& path,
                  std::string& out);

// Whether the directory that `target` (a path restore_path gave) names as
// its parent is there under that very path, reached through no link.
// Otherwise returns false with `err` set ("a symbolic link is in its place"
// when a link is on the way).
bool parent_is_real(const std::string& target, std::string& err);

// Whether `name` is the plain name of a file in the backup directory
// itself: not empty, not "." or "..", no "/" nor "\".
bool plain_copy_name(std::string_view name);

}  // namespace torvane
