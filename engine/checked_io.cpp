#include "engine/checked_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/file_time.h"

namespace torvane {

namespace {

std::string reason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Opens `path` with `flags`, opening each directory on the way and the
// last element with O_NOFOLLOW, so that a link anywhere in the path fails
// (ELOOP, or ENOTDIR for a directory's place). Never blocks on a FIFO or a
// device. Returns the descriptor, or -1 with errno set.
int open_no_links(const std::string& path, int flags) {
  int dir = AT_FDCWD;
  size_t pos = 0;
  if (!path.empty() && path[0] == '/') {
    dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    pos = 1;
  }
  int fd = -1;
  for (;;) {
    const size_t slash = path.find('/', pos);
    const std::string name = path.substr(pos, slash - pos);
    const bool last = slash == std::string::npos ||
                      path.find_first_not_of('/', slash) == std::string::npos;
    if (last) {
      fd = openat(dir, name.empty() ? "." : name.c_str(),
                  flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      break;
    }
    if (!name.empty() && name != ".") {
      const int next =
          openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0) break;
      if (dir != AT_FDCWD) close(dir);
      dir = next;
    }
    pos = slash + 1;
  }
  const int saved = errno;
  if (dir != AT_FDCWD) close(dir);
  errno = saved;
  return fd;
}

// Opens the regular file at `path` with `flags` through open_no_links and
// fills `stamp`. Returns the descriptor, or -1 with `err` set and `refused`
// telling whether the path no longer leads, without a link, to a regular
// file (rather than the file refusing the access).
int open_regular(const std::string& path, int flags, FileStamp& stamp,
                 std::string& err, bool& refused) {
  refused = true;
  const int fd = open_no_links(path, flags);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {
      err = "a symbolic link is in its place";
    } else if (errno == ENXIO) {
      err = "not a regular file";  // a FIFO without a reader
    } else if (errno == ENOENT) {
      err = "it is gone";
    } else {
      refused = false;
      err = reason(flags == O_RDONLY ? "cannot open" : "cannot open for writing");
    }
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    refused = false;
    err = reason("cannot query");
    close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    err = "not a regular file";
    close(fd);
    return -1;
  }
  stamp = stamp_of(st);
  return fd;
}

// Reads `fd` from its current offset to the end into `out`. On failure
// returns false with `err` set.
bool read_to_end(int fd, std::string& out, std::string& err) {
  out.clear();
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = reason("read failed");
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

// Puts the old content from `copy` back into the open file `fd` (emptied
// first) with the last-write time `mtime`. On failure returns false with
// `err` set.
bool put_back(int fd, const std::filesystem::path& copy, int64_t mtime,
              std::string& err) {
  std::string old;
  if (!read_raw(copy, old, err)) return false;
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
    err = reason("cannot empty it");
    return false;
  }
  if (!write_all(fd, old, err)) {
    err = "write failed: " + err;
    return false;
  }
  std::string ignored;  // the content is what matters, not its time
  set_fd_mtime_ns(fd, mtime, ignored);
  return true;
}

}  // namespace

bool write_all(int fd, std::string_view data, std::string& err) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = std::strerror(n == 0 ? ENOSPC : errno);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool write_close(int fd, std::string_view data, std::string& err) {
  if (!write_all(fd, data, err)) {
    err = "write failed: " + err;
    close(fd);
    return false;
  }
  if (close(fd) != 0) {
    err = reason("close failed");
    return false;
  }
  return true;
}

bool read_raw(const std::filesystem::path& path, std::string& out,
              std::string& err) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = reason("cannot open");
    return false;
  }
  const bool ok = read_to_end(fd, out, err);
  close(fd);
  return ok;
}

bool read_regular(const std::string& path, uint64_t max_size,
                  std::string& out, FileStamp& stamp, std::string& err) {
  bool refused = false;
  const int fd = open_regular(path, O_RDONLY, stamp, err, refused);
  if (fd < 0) return false;
  bool ok = stamp.size <= max_size;
  if (!ok) err = "it grew to " + std::to_string(stamp.size) + " bytes";
  if (ok) {
    out.reserve(static_cast<size_t>(stamp.size));
    ok = read_to_end(fd, out, err);
  }
  close(fd);
  return ok;
}

RewriteOutcome rewrite_in_place(const std::string& path,
                                const FileStamp& planned,
                                std::string_view data,
                                const std::filesystem::path& copy,
                                std::string& err) {
  FileStamp now;
  bool refused = false;
  const int fd = open_regular(path, O_WRONLY, now, err, refused);
  if (fd < 0) {
    return refused ? RewriteOutcome::kConflict : RewriteOutcome::kUnchanged;
  }
  if (!now.same_file(planned)) {
    err = "another file is in its place";
    close(fd);
    return RewriteOutcome::kConflict;
  }
  if (now != planned) {
    err = "it changed since it was read";
    close(fd);
    return RewriteOutcome::kConflict;
  }
  if (ftruncate(fd, 0) != 0) {
    err = reason("cannot empty it");
    close(fd);
    return RewriteOutcome::kUnchanged;
  }
  if (write_all(fd, data, err)) {
    if (close(fd) == 0) return RewriteOutcome::kWritten;
    err = reason("close failed");  // the data may not have reached the file
    return RewriteOutcome::kLost;
  }
  err = "write failed: " + err;
  std::string why;
  const bool back = put_back(fd, copy, planned.mtime, why);
  if (!back) err += "; putting the copy back failed too: " + why;
  if (close(fd) != 0 && back) {
    err += "; putting the copy back failed too: " + reason("close failed");
    return RewriteOutcome::kLost;
  }
  return back ? RewriteOutcome::kRestored : RewriteOutcome::kLost;
}

bool open_new_file(const std::filesystem::path& path, int& fd,
                   std::string& err) {
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
            0600);
  if (fd < 0) err = reason("cannot create");
  return fd >= 0;
}

bool write_new_file(const std::filesystem::path& path, std::string_view data,
                    std::string& err) {
  int fd = -1;
  return open_new_file(path, fd, err) && write_close(fd, data, err);
}

bool overwrite_file(const std::filesystem::path& path, std::string_view data,
                    bool create, std::string& err, bool* truncated,
                    std::optional<int64_t> mtime) {
  *truncated = false;
  const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                    (create ? O_CREAT : 0);
  const int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) {
    if (errno == ELOOP) {
      err = "a symbolic link is in its place";
    } else if (errno == ENXIO) {
      err = "not a regular file";  // a FIFO without a reader
    } else {
      err = reason("cannot open for writing");
    }
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    err = reason("cannot query");
    close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    err = "not a regular file";
    close(fd);
    return false;
  }
  if (ftruncate(fd, 0) != 0) {
    err = reason("cannot empty it");
    close(fd);
    return false;
  }
  *truncated = true;
  if (!write_all(fd, data, err)) {
    err = "write failed: " + err;
    close(fd);
    return false;
  }
  std::string ignored;  // the content is what matters, not its time
  if (mtime) set_fd_mtime_ns(fd, *mtime, ignored);
  if (close(fd) != 0) {
    err = reason("close failed");
    return false;
  }
  return true;
}

bool sync_filesystem(const std::filesystem::path& path, std::string& err) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    err = reason("cannot open directory");
    return false;
  }
  bool ok = syncfs(fd) == 0;
  if (!ok) err = reason("flush to disk failed");
  close(fd);
  return ok;
}

}  // namespace torvane
