// The POSIX half of checked_io_os.h and of checked_io.h's opens, creation
// and flush to disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sys/checked_io.h"
#include "sys/checked_io_os.h"

namespace torvane {

namespace {

std::string reason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Opens `path` with `flags` (and `mode`, for O_CREAT), opening each
// directory on the way and the last element with O_NOFOLLOW, so that a link
// anywhere in the path fails (ELOOP, or ENOTDIR for a directory's place).
// Never blocks on a FIFO or a device. Returns the descriptor, or -1 with
// errno set.
int open_no_links(const std::string& path, int flags, mode_t mode = 0) {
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
                  flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                  mode);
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

// Keeps the open `fd` when it is a regular file and fills `st`; otherwise
// closes it (`fd` becomes -1) and returns false with `err` set, `refused`
// telling whether it is no regular file (rather than it could not be
// queried).
bool keep_regular(int& fd, struct stat& st, std::string& err, bool& refused) {
  refused = false;
  if (fstat(fd, &st) != 0) {
    err = reason("cannot query");
  } else if (!S_ISREG(st.st_mode)) {
    refused = true;
    err = "not a regular file";
  } else {
    return true;
  }
  close(fd);
  fd = -1;
  return false;
}

}  // namespace

// A link anywhere in the path is refused, not only in the file's place.
bool open_regular(const std::string& path, bool write, int& fd,
                  FileStamp& stamp, bool& refused, std::string& err) {
  refused = true;
  fd = open_no_links(path, write ? O_RDWR : O_RDONLY);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {
      err = "a symbolic link is in its place";
    } else if (errno == ENXIO) {
      err = "not a regular file";  // a FIFO without a reader
    } else if (errno == ENOENT) {
      err = "it is gone";
    } else {
      refused = false;
      err = reason(write ? "cannot open for writing" : "cannot open");
    }
    return false;
  }
  struct stat st;
  if (!keep_regular(fd, st, err, refused)) return false;
  stamp = stamp_of(st);
  return true;
}

bool fd_is_ours(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_uid == geteuid();
}

bool stamp_of_fd(int fd, FileStamp& stamp, std::string& err) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    err = reason("cannot query");
    return false;
  }
  stamp = stamp_of(st);
  return true;
}

bool open_to_overwrite(const std::filesystem::path& path,
                       std::optional<unsigned> create_mode, int& fd,
                       std::string& err) {
  fd = open_no_links(path.native(), O_WRONLY);
  if (fd < 0 && errno == ENOENT && create_mode) {
    // Created here, so it gets exactly that mode, whatever the umask.
    fd = open_no_links(path.native(), O_WRONLY | O_CREAT | O_EXCL,
                       static_cast<mode_t>(*create_mode));
    if (fd >= 0 && fchmod(fd, static_cast<mode_t>(*create_mode)) != 0) {
      err = reason("cannot set its mode");
      close(fd);
      return false;
    }
  }
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {
      err = "a symbolic link is in its place";
    } else if (errno == ENXIO) {
      err = "not a regular file";  // a FIFO without a reader
    } else {
      err = reason("cannot open for writing");
    }
    return false;
  }
  struct stat st;
  bool refused = false;
  return keep_regular(fd, st, err, refused);
}

bool open_to_read(const std::filesystem::path& path, int& fd,
                  std::string& err) {
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) err = reason("cannot open");
  return fd >= 0;
}

long read_some(int fd, char* buf, std::size_t size) {
  return static_cast<long>(read(fd, buf, size));
}

long write_some(int fd, const char* data, std::size_t size) {
  return static_cast<long>(write(fd, data, size));
}

bool empty_file(int fd, std::string& err) {
  if (ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0) return true;
  err = reason("cannot empty it");
  return false;
}

bool close_file(int fd, std::string& err) {
  if (close(fd) == 0) return true;
  err = reason("close failed");
  return false;
}

bool open_new_file(const std::filesystem::path& path, int& fd,
                   std::string& err) {
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
            0600);
  if (fd < 0) err = reason("cannot create");
  return fd >= 0;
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
