/*
 * Reads and sets last-write times as one signed count of nanoseconds, converting to and from the
 * seconds and nanoseconds of struct timespec; the path setter and the descriptor setter share one
 * conversion and differ only in the system call they make.
 */
#include "sys/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace torvane {

int64_t stat_mtime_ns(const struct stat& st) {
  // The cast comes before the multiplication so that the product is computed in 64 bits even where
  // time_t is narrower.
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
         st.st_mtim.tv_nsec;
}

bool file_mtime_ns(const std::filesystem::path& path, int64_t& ns,
                   std::string& err) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    err = "cannot read the time of " + path.string() + ": " +
          std::strerror(errno);
    return false;
  }
  ns = stat_mtime_ns(st);
  return true;
}

namespace {

// The utimensat/futimens times that set the last-write time to `ns` and
// leave the access time alone.
struct MtimeOnly {
  struct timespec times[2];
  explicit MtimeOnly(int64_t ns) {
    int64_t sec = ns / 1000000000;
    int64_t nsec = ns % 1000000000;
    // Division truncates toward zero, so -1500000000 gives sec -1 and nsec -500000000, which
    // become sec -2 and nsec 500000000, the same instant.
    if (nsec < 0) {  // times before the epoch: keep tv_nsec in [0, 1e9)
      nsec += 1000000000;
      sec -= 1;
    }
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(sec);
    times[1].tv_nsec = static_cast<long>(nsec);
  }
};

}  // namespace

bool set_file_mtime_ns(const std::filesystem::path& path, int64_t ns,
                       std::string& err) {
  if (utimensat(AT_FDCWD, path.c_str(), MtimeOnly(ns).times, 0) != 0) {
    err = "cannot set the time of " + path.string() + ": " +
          std::strerror(errno);
    return false;
  }
  return true;
}

bool set_fd_mtime_ns(int fd, int64_t ns, std::string& err) {
  if (futimens(fd, MtimeOnly(ns).times) != 0) {
    err = std::string("cannot set the time: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace torvane
