// Undo: puts files back from a backup directory written by an apply (or by
// the archive helper, which writes the same "manifest.tsv").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvane {

// Reads `dir`/manifest.tsv and writes each listed copy back over the file
// it came from, in place, after checking the copy (read as raw bytes, any
// size, through no link) against the digest in the manifest; then sets the
// file's last-write time to the manifest's time when that field is a
// number. Only files inside the tree recorded beside the manifest
// (backup_root.h) are written, through that tree's real path with no link
// in any part of it, and only copies that are plain files of `dir` are
// taken. A file deleted since is created again with its copy's mode (0600
// when that cannot be read). Returns the number of files written back.
// Problems go into `err`, each replacing the one before: "no manifest.tsv
// in " + dir (result 0); no readable root record (result 0); "backup hash
// mismatch: " + path for a missing or altered copy; "cannot restore " +
// path + ": " + reason for a copy name that is not plain, a path outside
// the tree, a link on the way or in the file's place ("a symbolic link is
// in its place"), something other than a regular file, or a failed write.
// A file so reported is left alone. A failed write over a file that already
// holds its copy (one the apply could not write) is neither counted nor
// reported. `err` is left untouched when nothing goes wrong.
int32_t restore_backup(const std::string& dir, std::string& err);

// What restore_backup_each did, file by file.
struct RestoreOutcome {
  std::vector<std::string> restored;  // manifest paths written back, in order
  std::vector<std::string> changed;   // ... kept: changed since the apply
  std::vector<std::string> problems;  // every problem, in order
};

// restore_backup, with every file written back and every problem (the
// texts above) kept in order; restore_backup returns the number of
// `restored` and the last of `problems`. With `keep_changed`, a file that
// holds neither what the apply left in it (after_state.h) nor its copy is
// not written but listed in `changed` (not in `problems`); a backup without
// that record is restored whole.
RestoreOutcome restore_backup_each(const std::string& dir,
                                   bool keep_changed = false);

}  // namespace torvane
