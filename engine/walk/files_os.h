// The platform's half of files.cpp (files_posix.cpp, files_win32.cpp):
// listing a directory of the walk, telling a regular file and opening one
// for reading. The walk order, the filters and the reading loop are the
// same on both and live in files.cpp.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/walk/files.h"
#include "engine/walk/walk_ahead.h"
#include "sys/file_stamp.h"

namespace torvane {

class HeldDir {
 public:
  // POSIX: takes the directory's descriptor, closed with it.
  explicit HeldDir(int fd) : fd_(fd) {}
  // Windows: the real path of the walk's root.
  explicit HeldDir(std::string root_real) : root_real_(std::move(root_real)) {}
  ~HeldDir();
  HeldDir(const HeldDir&) = delete;
  HeldDir& operator=(const HeldDir&) = delete;

  int fd() const { return fd_; }
  const std::string& root_real() const { return root_real_; }

 private:
  int fd_ = -1;
  std::string root_real_;
};

// The directory a walk starts in, and the listing of the directories below
// it. On POSIX it is held open while the walk runs and every directory below
// it is opened from it refusing a link in any element, so that a directory
// swapped for a link while the walk runs is never entered: what is listed is
// always inside the tree. Windows lists by path: each directory is checked
// for a link in its own place just before it is listed, and each file's
// final path once it is open.
class WalkRoot {
 public:
  explicit WalkRoot(const std::string& root);
  ~WalkRoot();
  WalkRoot(const WalkRoot&) = delete;
  WalkRoot& operator=(const WalkRoot&) = delete;

  // Appends the real directories and the regular files (or links to one) of
  // `dir`, which is `rel` below the root (names joined by "/", "" for the
  // root itself), to `out`, and sets `held` to the directory its files are
  // opened from; a linked directory is never entered. Returns false when
  // the walk must end: the directory could not be opened for a reason other
  // than a denied access, a link (or no directory) in its place, or a path
  // too long for the system (which is handed to `warn`), or reading it
  // failed part way.
  bool list(const std::string& dir, const std::string& rel,
            std::vector<DirListing::Entry>& out,
            std::shared_ptr<const HeldDir>& held,
            const WalkWarning& warn) const;

 private:
  // POSIX: the root's descriptor, or -1 with the errno of opening it in
  // `error_`. Windows: the root's real path, shared by every listing.
  int fd_ = -1;
  int error_ = 0;
  std::shared_ptr<const HeldDir> real_;
};

// Whether `path` (links followed) is a regular file.
bool is_regular_file(const std::string& path);

// Opens the regular file `file` (links followed) for reading, in binary
// mode. Returns true with the descriptor in `fd` and `stamp` set; false for
// a file that cannot be opened or is not a regular file (the walk passes
// such a file over without a word, so no reason is given).
bool open_regular_to_read(const char* file, int& fd, FileStamp& stamp);

// Opens the walk's `file` (file.dir not null) for reading, in binary mode,
// as FileBuffer::read says: relative to its directory on POSIX, without
// following a link unless it was listed as one, in which case the target
// must be a regular file; on Windows by its path, refused unless its final
// path lies below the root's. `stamp`, when given, is set (and the file
// then must be a regular file). Returns true with the descriptor in `fd`;
// false for a file refused or not opened, as above.
bool open_listed_to_read(const WalkFile& file, int& fd, FileStamp* stamp);

// Whether the walk's `path` (not empty) ends in a separator of its own, so
// that a name follows it without one.
bool ends_in_separator(const std::string& path);

}  // namespace torvane
