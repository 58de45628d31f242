// What one version of a file on disk is: which file (device and inode) and
// its size and last-write time when it was looked at. A rewrite checks the
// stamp of the file it opened against the stamp taken when it was read, so
// that it never writes a file that was swapped or edited in between.
#pragma once

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdint>

#include "sys/file_time.h"

namespace torvane {

struct FileStamp {
  uint64_t dev = 0, ino = 0;  // which file
  uint64_t size = 0;
  int64_t mtime = 0;  // ns since the Unix epoch

  bool same_file(const FileStamp& other) const {
    return dev == other.dev && ino == other.ino;
  }
  bool operator==(const FileStamp&) const = default;
};

#ifdef _WIN32
// The stamp of the open file `handle` (a HANDLE): the volume's serial
// number and the file's index stand for device and inode. Returns false
// when it cannot be read.
bool stamp_of_handle(void* handle, FileStamp& stamp);
#else
inline FileStamp stamp_of(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<uint64_t>(st.st_size), stat_mtime_ns(st)};
}
#endif

}  // namespace torvane
