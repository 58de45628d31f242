#include "sys/file_lock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace torvane {

bool lock_file(int fd, std::string& err) {
  using std::chrono::milliseconds;
  const auto deadline =
      std::chrono::steady_clock::now() + milliseconds(kFileLockWaitMs);
  // Our own runs hold a file's lock only while they write it, so the first
  // waits are short.
  milliseconds pause(1);
  for (;;) {
    switch (try_lock_file(fd, err)) {
      case LockTry::kTaken:
        return true;
      case LockTry::kFailed:
        return false;
      case LockTry::kBusy:
        break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      err = "another program has held a lock on it for " +
            std::to_string(kFileLockWaitMs / 1000) + " s";
      return false;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, milliseconds(50));
  }
}

}  // namespace torvane
