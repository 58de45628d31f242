#include "engine/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace torvane {

int64_t file_mtime_ns(const std::filesystem::path& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
         st.st_mtim.tv_nsec;
}

bool set_file_mtime_ns(const std::filesystem::path& path, int64_t ns) {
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
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace torvane
