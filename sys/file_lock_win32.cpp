// The Windows half of file_lock.h: LockFileEx on one byte far past any
// data a file can hold, the byte the archive helper locks as well. A lock
// on the data itself would stop every read of the file through another
// handle, the holder's own included.
#include <io.h>
#include <windows.h>

#include "sys/file_lock.h"
#include "sys/win32_text.h"

namespace torvane {

namespace {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The locked byte: offset 2^63 - 2 (archive/helper.py's LOCK_BYTE).
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;

OVERLAPPED lock_place() {
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  return at;
}

}  // namespace

LockTry try_lock_file(int fd, std::string& err) {
  OVERLAPPED at = lock_place();
  if (LockFileEx(handle_of(fd),
                 LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                 &at))
    return LockTry::kTaken;
  const DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
    return LockTry::kBusy;
  err = "cannot lock it: " + win32_error_text(code);
  return LockTry::kFailed;
}

void unlock_file(int fd) {
  OVERLAPPED at = lock_place();
  UnlockFileEx(handle_of(fd), 0, 1, 0, &at);
}

}  // namespace torvane
