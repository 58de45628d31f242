// Whole-file reads and writes whose every step is checked: a short write or
// a failed close is an error, never a success.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace torvane {

// Writes all of `data` to the open file `fd`, going on after short and
// interrupted writes. Returns 0, or the errno of the write that failed
// (ENOSPC for one that took no byte).
int write_all(int fd, std::string_view data);

// Writes all of `data` to the open file `fd`, then closes `fd` (also on
// failure). On failure returns false with `err` set.
bool write_close(int fd, std::string_view data, std::string& err);

// Reads the file at `path` whole into `out` as raw bytes, with no size cap
// and no binary test. On failure returns false with `err` set.
bool read_raw(const std::filesystem::path& path, std::string& out,
              std::string& err);

// Opens a new file at `path` for writing: it must not exist yet (no link is
// followed) and gets mode 0600. Returns the descriptor, or -1 with errno
// set.
int open_new_file(const std::filesystem::path& path);

// Creates the file at `path`, which must not exist yet (no link is
// followed), with mode 0600, and writes `data`. On failure returns false
// with `err` set; a partly written file may be left behind.
bool write_new_file(const std::filesystem::path& path, std::string_view data,
                    std::string& err);

// Overwrites the file at `path` in place (truncate and write), so that it
// keeps its inode, permissions and hard links. With
// `create`, a missing file is created. On failure returns false with `err`
// set and `*truncated` telling whether the old content may already be gone.
bool overwrite_file(const std::filesystem::path& path, std::string_view data,
                    bool create, std::string& err, bool* truncated);

// Flushes everything written to the filesystem that holds the directory
// `path` to disk (names and data alike), so that it survives a crash. On
// failure returns false with `err` set.
bool sync_filesystem(const std::filesystem::path& path, std::string& err);

}  // namespace torvane
