// The platform's half of files.cpp (files_posix.cpp, files_win32.cpp):
// listing a directory of the walk, telling a regular file and opening one
// for reading. The walk order, the filters and the reading loop are the
// same on both and live in files.cpp.
#pragma once

#include <string>
#include <vector>

#include "engine/walk/files.h"
#include "engine/walk/walk_ahead.h"
#include "sys/file_stamp.h"

namespace torvane {

// The directory a walk starts in, and the listing of the directories below
// it. On POSIX it is held open while the walk runs and every directory below
// it is opened from it one element at a time, refusing a link in each, so
// that a directory swapped for a link while the walk runs is never entered:
// what is listed is always inside the tree. Windows lists by path: each
// directory is checked for a link in its own place just before it is listed.
class WalkRoot {
 public:
  explicit WalkRoot(const std::string& root);
  ~WalkRoot();
  WalkRoot(const WalkRoot&) = delete;
  WalkRoot& operator=(const WalkRoot&) = delete;

  // Appends the real directories and the regular files (or links to one) of
  // `dir`, which is `rel` below the root (names joined by "/", "" for the
  // root itself), to `out`; a linked directory is never entered. Returns
  // false when the walk must end: the directory could not be opened for a
  // reason other than a denied access, a link (or no directory) in its
  // place, or a path too long for the system (which is handed to `warn`),
  // or reading it failed part way.
  bool list(const std::string& dir, const std::string& rel,
            std::vector<DirListing::Entry>& out,
            const WalkWarning& warn) const;

 private:
  // POSIX: the root's descriptor, or -1 with the errno of opening it in
  // `error_`. Windows keeps neither.
  int fd_ = -1;
  int error_ = 0;
};

// Whether `path` (links followed) is a regular file.
bool is_regular_file(const std::string& path);

// Opens the regular file `file` (links followed) for reading, in binary
// mode. Returns its descriptor with `stamp` set, or -1 for a file that
// cannot be opened or is not a regular file.
int open_regular_to_read(const char* file, FileStamp& stamp);

// Whether the walk's `path` (not empty) ends in a separator of its own, so
// that a name follows it without one.
bool ends_in_separator(const std::string& path);

}  // namespace torvane
