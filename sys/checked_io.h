// Whole-file reads and writes whose every step is checked: a short write or
// a failed close is an error, never a success.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sys/file_stamp.h"

namespace torvane {

// Writes all of `data` to the open file `fd`, going on after short and
// interrupted writes. On failure returns false with `err` set to the reason
// (a full disk for a write that took no byte).
bool write_all(int fd, std::string_view data, std::string& err);

// Writes all of `data` to the open file `fd`, sets its last-write time to
// `mtime` when that is given (a failure there is ignored), then closes `fd`
// (also on failure). On failure returns false with `err` set.
bool write_close(int fd, std::string_view data, std::string& err,
                 std::optional<int64_t> mtime = std::nullopt);

// Reads the file at `path` whole into `out` as raw bytes, with no size cap
// and no binary test. On failure returns false with `err` set.
bool read_raw(const std::filesystem::path& path, std::string& out,
              std::string& err);

// Opens a new file at `path` for writing: it must not exist yet (no link is
// followed) and gets mode 0600. On success returns true with `fd` set; on
// failure returns false with `err` set.
bool open_new_file(const std::filesystem::path& path, int& fd,
                   std::string& err);

// Creates the file at `path`, which must not exist yet (no link is
// followed), with mode 0600, and writes `data`. On failure returns false
// with `err` set; a partly written file may be left behind.
bool write_new_file(const std::filesystem::path& path, std::string_view data,
                    std::string& err);

// Overwrites the file at `path` in place (truncate and write), so that it
// keeps its inode, permissions and hard links, then, when `mtime` is given,
// sets its last-write time to it (a failure there is ignored). No link is
// followed in any element of the path (on Windows only the file's own place
// is checked so): a link in the file's place, dangling or not, or in a
// directory's, is refused ("a symbolic link is in its place"), and so is
// anything but a regular file. The open does not block. With
// `create_mode`, a missing file is created with exactly that mode. On
// failure returns false with `err` set and `*truncated` telling whether
// the old content may already be gone.
bool overwrite_file(const std::filesystem::path& path, std::string_view data,
                    std::optional<unsigned> create_mode, std::string& err,
                    bool* truncated,
                    std::optional<int64_t> mtime = std::nullopt);

// Reads the regular file at `path` whole into `out` and its stamp into
// `stamp`. No link is followed in any element of the path, the open does not
// block, and a file that is not regular (a FIFO, a device) or larger than
// `max_size` bytes is refused. On failure returns false with `err` set.
bool read_regular(const std::string& path, uint64_t max_size,
                  std::string& out, FileStamp& stamp, std::string& err);

// What rewrite_in_place did.
enum class RewriteOutcome {
  kWritten,    // the file holds the new content
  kConflict,   // it is not the file that was planned any more: left alone
  kUnchanged,  // it could not be opened or emptied for writing: as it was
  kRestored,   // the write failed; the old content and time are back
  kLost,       // the write failed and so did putting the copy back
};

// Overwrites the file at `path` in place with `data`, keeping its inode,
// permissions and hard links, but only when it is still the file `planned`
// describes with the content whose sha256_hex is `planned_hash`. The file is
// opened for reading and writing without following a link in any element
// of the path and without blocking, and locked (lock_file) until it is
// written; then, under the lock, when it is not a regular file, not the
// same file (device and inode), its size or last-write time moved or its
// content is another, it is a conflict and nothing is written. When the
// write fails part way, the file is emptied again, refilled from the backup
// copy at `copy` and given back its planned last-write time. A lock that
// cannot be had leaves the file as it was (kUnchanged). Every outcome but
// kWritten sets `err` to the reason.
RewriteOutcome rewrite_in_place(const std::string& path,
                                const FileStamp& planned,
                                std::string_view planned_hash,
                                std::string_view data,
                                const std::filesystem::path& copy,
                                std::string& err);

// Flushes everything written to the filesystem that holds the directory
// `path` to disk (names and data alike), so that it survives a crash. On
// failure returns false with `err` set.
bool sync_filesystem(const std::filesystem::path& path, std::string& err);

}  // namespace torvane
