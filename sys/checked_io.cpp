// What checked_io.h does the same way on every platform, over the
// platform primitives of checked_io_os.h.
#include "sys/checked_io.h"

#include <cerrno>
#include <cstring>

#include "sys/checked_io_os.h"
#include "sys/file_lock.h"
#include "sys/file_time.h"
#include "sys/sha256.h"

namespace torvane {

namespace {

// Closes `fd` on a path that has already failed.
void drop(int fd) {
  std::string ignored;
  close_file(fd, ignored);
}

// Gives back the lock on `fd` and closes it, on a path that has already
// failed.
void unlock_drop(int fd) {
  unlock_file(fd);
  drop(fd);
}

// Reads `fd` from its current offset to the end into `out`. On failure
// returns false with `err` set.
bool read_to_end(int fd, std::string& out, std::string& err) {
  out.clear();
  char buf[65536];
  while (true) {
    const long n = read_some(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = std::string("read failed: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

// Writes all of `data` to the open file `fd` and then, when `mtime` is
// given, sets its last-write time; a failure there is ignored, since the
// content is what matters. On failure returns false with `err` set.
bool write_content(int fd, std::string_view data,
                   std::optional<int64_t> mtime, std::string& err) {
  if (!write_all(fd, data, err)) {
    err = "write failed: " + err;
    return false;
  }
  std::string ignored;
  if (mtime) set_fd_mtime_ns(fd, *mtime, ignored);
  return true;
}

// Puts the old content from `copy` back into the open file `fd` (emptied
// first) with the last-write time `mtime`. On failure returns false with
// `err` set.
bool put_back(int fd, const std::filesystem::path& copy, int64_t mtime,
              std::string& err) {
  std::string old;
  if (!read_raw(copy, old, err)) return false;
  if (!empty_file(fd, err)) return false;
  return write_content(fd, old, mtime, err);
}

}  // namespace

bool write_all(int fd, std::string_view data, std::string& err) {
  size_t done = 0;
  while (done < data.size()) {
    const long n = write_some(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = std::strerror(n == 0 ? ENOSPC : errno);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool write_close(int fd, std::string_view data, std::string& err,
                 std::optional<int64_t> mtime) {
  if (!write_content(fd, data, mtime, err)) {
    drop(fd);
    return false;
  }
  return close_file(fd, err);
}

bool read_raw(const std::filesystem::path& path, std::string& out,
              std::string& err) {
  int fd = -1;
  if (!open_to_read(path, fd, err)) return false;
  const bool ok = read_to_end(fd, out, err);
  drop(fd);
  return ok;
}

bool read_regular(const std::string& path, uint64_t max_size,
                  std::string& out, FileStamp& stamp, std::string& err) {
  int fd = -1;
  bool refused = false;
  if (!open_regular(path, false, fd, stamp, refused, err)) return false;
  bool ok = stamp.size <= max_size;
  if (!ok) err = "it grew to " + std::to_string(stamp.size) + " bytes";
  if (ok) {
    out.reserve(static_cast<size_t>(stamp.size));
    ok = read_to_end(fd, out, err);
  }
  drop(fd);
  return ok;
}

RewriteOutcome rewrite_in_place(const std::string& path,
                                const FileStamp& planned,
                                std::string_view planned_hash,
                                std::string_view data,
                                const std::filesystem::path& copy,
                                std::string& err) {
  FileStamp now;
  int fd = -1;
  bool refused = false;
  if (!open_regular(path, true, fd, now, refused, err)) {
    return refused ? RewriteOutcome::kConflict : RewriteOutcome::kUnchanged;
  }
  if (!lock_file(fd, err)) {
    drop(fd);
    return RewriteOutcome::kUnchanged;
  }
  // From here on the lock is held, and given back before the close.
  if (!stamp_of_fd(fd, now, err)) {
    unlock_drop(fd);
    return RewriteOutcome::kUnchanged;
  }
  // The last check, under the lock: another run of ours may have written
  // the file since it was read, within the same tick of its clock.
  if (!now.same_file(planned)) {
    err = "another file is in its place";
    unlock_drop(fd);
    return RewriteOutcome::kConflict;
  }
  if (now != planned) {
    err = "it changed since it was read";
    unlock_drop(fd);
    return RewriteOutcome::kConflict;
  }
  std::string current;
  if (!read_to_end(fd, current, err)) {
    unlock_drop(fd);
    return RewriteOutcome::kUnchanged;
  }
  if (sha256_hex(current) != planned_hash) {
    err = "its content changed since it was read";
    unlock_drop(fd);
    return RewriteOutcome::kConflict;
  }
  if (!empty_file(fd, err)) {
    unlock_drop(fd);
    return RewriteOutcome::kUnchanged;
  }
  if (write_all(fd, data, err)) {
    unlock_file(fd);
    // When the close fails the data may not have reached the file.
    return close_file(fd, err) ? RewriteOutcome::kWritten
                               : RewriteOutcome::kLost;
  }
  err = "write failed: " + err;
  std::string why;
  const bool back = put_back(fd, copy, planned.mtime, why);
  if (!back) err += "; putting the copy back failed too: " + why;
  unlock_file(fd);
  if (!close_file(fd, why) && back) {
    err += "; putting the copy back failed too: " + why;
    return RewriteOutcome::kLost;
  }
  return back ? RewriteOutcome::kRestored : RewriteOutcome::kLost;
}

bool write_new_file(const std::filesystem::path& path, std::string_view data,
                    std::string& err) {
  int fd = -1;
  return open_new_file(path, fd, err) && write_close(fd, data, err);
}

bool overwrite_file(const std::filesystem::path& path, std::string_view data,
                    std::optional<unsigned> create_mode, std::string& err,
                    bool* truncated, std::optional<int64_t> mtime) {
  *truncated = false;
  int fd = -1;
  if (!open_to_overwrite(path, create_mode, fd, err)) return false;
  if (!empty_file(fd, err)) {
    drop(fd);
    return false;
  }
  *truncated = true;
  return write_close(fd, data, err, mtime);
}

}  // namespace torvane
