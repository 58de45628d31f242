#include "engine/checked_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torvane {

namespace {

std::string reason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

int write_all(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

bool write_close(int fd, std::string_view data, std::string& err) {
  if (int e = write_all(fd, data)) {
    err = std::string("write failed: ") + std::strerror(e);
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
  out.clear();
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = reason("read failed");
      close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

int open_new_file(const std::filesystem::path& path) {
  return open(path.c_str(),
              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool write_new_file(const std::filesystem::path& path, std::string_view data,
                    std::string& err) {
  int fd = open_new_file(path);
  if (fd < 0) {
    err = reason("cannot create");
    return false;
  }
  return write_close(fd, data, err);
}

bool overwrite_file(const std::filesystem::path& path, std::string_view data,
                    bool create, std::string& err, bool* truncated) {
  *truncated = false;
  int flags = O_WRONLY | O_TRUNC | O_CLOEXEC | (create ? O_CREAT : 0);
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) {
    err = reason("cannot open for writing");
    return false;
  }
  *truncated = true;
  return write_close(fd, data, err);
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
