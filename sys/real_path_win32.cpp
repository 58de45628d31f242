// The Windows half of real_path.h: the final path of the opened file, as
// GetFinalPathNameByHandleW gives it, links and junctions resolved.
#include <windows.h>

#include "sys/real_path.h"
#include "sys/win32_text.h"

namespace torvane {

bool handle_real_path(void* handle, std::string& out, std::string& err) {
  std::wstring buf(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(handle, buf.data(),
                                      static_cast<DWORD>(buf.size()), 0);
  // When the buffer is too small the call returns the size it needs, counting the final NUL; on
  // success it returns the length without it. A path of 300 characters gives 301 first, then 300
  // from the larger buffer.
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = GetFinalPathNameByHandleW(handle, buf.data(),
                                  static_cast<DWORD>(buf.size()), 0);
  }
  // Zero is a failure; a length still too large means the path grew between the two calls.
  if (n == 0 || n >= buf.size()) {
    err = "cannot resolve its path: " + win32_error_text(GetLastError());
    return false;
  }
  buf.resize(n);
  out = narrow(buf);
  return true;
}

bool real_path(const std::string& path, std::string& out, std::string& err) {
  // Backup semantics are what allow a directory to be opened. Links are followed, so the handle is
  // that of the target.
  HANDLE h = CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    err = "cannot resolve its path: " + win32_error_text(GetLastError());
    return false;
  }
  const bool ok = handle_real_path(h, out, err);
  CloseHandle(h);
  return ok;
}

}  // namespace torvane
