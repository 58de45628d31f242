// Undo: puts files back from a backup directory written by an apply (or by
// the archive helper, which writes the same "manifest.tsv").
#pragma once

#include <cstdint>
#include <string>

namespace torvane {

// Reads `dir`/manifest.tsv and writes each listed copy back over the file
// it came from, in place, after checking the copy (read as raw bytes, any
// size) against the digest in the manifest; then sets the file's last-write
// time to the manifest's time when that field is a number. A file deleted
// since is created again. A link standing at a listed path is never written
// through (nor is anything but a regular file): the file is left alone and
// reported. Returns the number of files written back. Problems go into
// `err`, each replacing the one before: "no manifest.tsv in " + dir (result
// 0), "backup hash mismatch: " + path for a missing or altered copy (that
// file is left alone), "cannot restore " + path + ": " + reason for a
// failed write or a refused file ("a symbolic link is in its place", "not a
// regular file"). A failed write over a file that already holds its copy
// (one the apply could not write) is neither counted nor reported. `err` is
// left untouched when nothing goes wrong.
int32_t restore_backup(const std::string& dir, std::string& err);

}  // namespace torvane
