/*
 * Converts between a file's last-write time and a single signed count of nanoseconds, through stat
 * and utimensat. Both functions turn errno into a message and return false on failure.
 */
#include "engine/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace torvane {

bool file_mtime_ns(const std::filesystem::path& path, int64_t& ns,
                   std::string& err) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    err = "cannot read the time of " + path.string() + ": " +
          std::strerror(errno);
    return false;
  }
  ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
       st.st_mtim.tv_nsec;
  return true;
}

bool set_file_mtime_ns(const std::filesystem::path& path, int64_t ns,
                       std::string& err) {
  // Division truncates toward zero, so -1500000000 gives sec -1 and nsec -500000000; the
  // adjustment turns that into -2 and 500000000, the same instant.
  int64_t sec = ns / 1000000000;
  int64_t nsec = ns % 1000000000;
  if (nsec < 0) {  // times before the epoch: keep tv_nsec in [0, 1e9)
    nsec += 1000000000;
    sec -= 1;
  }
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(sec);
  times[1].tv_nsec = static_cast<long>(nsec);
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    err = "cannot set the time of " + path.string() + ": " +
          std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace torvane
