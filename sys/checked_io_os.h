// The platform primitives under checked_io.h. Each platform's half
// (checked_io_posix.cpp, checked_io_win32.cpp) implements them on its own
// calls; checked_io.cpp builds every checked operation that is the same on
// both from them. Descriptors are the C runtime's, in binary mode.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "sys/file_stamp.h"

namespace torvane {

// Opens the regular file at `path` for reading, or with `write` for
// reading and writing, without following a link in its place and without
// blocking. Returns true with the descriptor in `fd` and `stamp` filled;
// otherwise false with `err` set and `refused` telling whether the path no
// longer leads, without a link, to a regular file (rather than the file
// refusing the access).
bool open_regular(const std::string& path, bool write, int& fd,
                  FileStamp& stamp, bool& refused, std::string& err);

// The stamp of the open file `fd` as it is now. On failure returns false
// with `err` set.
bool stamp_of_fd(int fd, FileStamp& stamp, std::string& err);

// Whether the open file `fd` belongs to this user. On Windows always true:
// the private directories that hold such files admit only this user (their
// own checks see to that).
bool fd_is_ours(int fd);

// Opens the file at `path` for reading (links followed). Returns true with
// the descriptor in `fd`; otherwise false with `err` set.
bool open_to_read(const std::filesystem::path& path, int& fd,
                  std::string& err);

// Opens the file at `path` for writing for overwrite_file (which see),
// creating it with `create_mode`, without emptying it. Returns true with
// the descriptor in `fd`; otherwise false with `err` set.
bool open_to_overwrite(const std::filesystem::path& path,
                       std::optional<unsigned> create_mode, int& fd,
                       std::string& err);

// One read from `fd` into `buf`: the number of bytes read, 0 at the end, or
// -1 with errno set.
long read_some(int fd, char* buf, std::size_t size);

// One write of (a first part of) `data` to `fd`: the number of bytes
// written, or -1 with errno set.
long write_some(int fd, const char* data, std::size_t size);

// Empties the open file `fd` and moves to its start. On failure returns
// false with `err` set.
bool empty_file(int fd, std::string& err);

// Closes `fd`. On failure returns false with `err` set.
bool close_file(int fd, std::string& err);

}  // namespace torvane
