// The POSIX half of file_lock.h: flock on the whole file.
#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include "sys/file_lock.h"

namespace torvane {

LockTry try_lock_file(int fd, std::string& err) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return LockTry::kTaken;
    if (errno == EWOULDBLOCK) return LockTry::kBusy;
    if (errno != EINTR) break;
  }
  err = std::string("cannot lock it: ") + std::strerror(errno);
  return LockTry::kFailed;
}

void unlock_file(int fd) { flock(fd, LOCK_UN); }

}  // namespace torvane
