// An exclusive advisory lock on a whole open file. The applies hold it on
// each file from their last check of it to the end of its write, so that
// two of our runs over the same files take turns on each file and the
// later one finds the earlier one's change instead of overwriting it.
// Programs that take no lock are not held back, and the file stays
// readable through any other open while the lock is held (on Windows the
// lock is a byte-range lock on one byte past any data, which the archive
// helper takes as well).
#pragma once

#include <string>

namespace torvane {

// How long lock_file waits for another holder, in milliseconds.
inline constexpr int kFileLockWaitMs = 10000;

// What one try_lock_file did.
enum class LockTry {
  kTaken,   // the lock is ours
  kBusy,    // another holds it
  kFailed,  // the system refused it; `err` says why
};

// Tries once, without waiting, to take the lock on the open file `fd` (a C
// runtime descriptor). The platform's half (file_lock_posix.cpp, flock;
// file_lock_win32.cpp, LockFileEx).
LockTry try_lock_file(int fd, std::string& err);

// Gives back the lock that `fd` holds; closing `fd` gives it back too.
void unlock_file(int fd);

// Takes the lock on `fd`, waiting up to kFileLockWaitMs while another holds
// it. On failure returns false with `err` set.
bool lock_file(int fd, std::string& err);

}  // namespace torvane
