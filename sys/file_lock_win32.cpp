// The Windows half of file_lock.h: LockFileEx on every byte the file may
// ever have.
#include <io.h>
#include <windows.h>

#include "sys/file_lock.h"
#include "sys/win32_text.h"

namespace torvane {

namespace {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

LockTry try_lock_file(int fd, std::string& err) {
  OVERLAPPED at{};
  if (LockFileEx(handle_of(fd),
                 LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                 MAXDWORD, MAXDWORD, &at))
    return LockTry::kTaken;
  const DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
    return LockTry::kBusy;
  err = "cannot lock it: " + win32_error_text(code);
  return LockTry::kFailed;
}

void unlock_file(int fd) {
  OVERLAPPED at{};
  UnlockFileEx(handle_of(fd), 0, MAXDWORD, MAXDWORD, &at);
}

}  // namespace torvane
