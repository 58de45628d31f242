// The Windows half of file_time.h. A FILETIME counts 100-nanosecond steps
// since 1601-01-01; Python's st_mtime_ns on Windows is that count moved to
// the Unix epoch and multiplied by 100, and so is the value here.
#include <io.h>
#include <windows.h>

#include "sys/file_stamp.h"
#include "sys/file_time.h"
#include "sys/win32_text.h"

namespace torvane {

namespace {

// Opens `path` (links followed; directories too) for the times.
HANDLE open_for_times(const std::filesystem::path& path, DWORD access) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory. The callers ask for
  // access to attributes only, so no right to the file's data is needed.
  return CreateFileW(wide_path(path).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

std::string failure(const char* what, const std::filesystem::path& path) {
  // The code is taken first, since the conversions below may make system calls that replace it.
  const DWORD code = GetLastError();
  return std::string(what) + narrow(wide_path(path)) + ": " +
         win32_error_text(code);
}

}  // namespace

bool file_mtime_ns(const std::filesystem::path& path, int64_t& ns,
                   std::string& err) {
  HANDLE h = open_for_times(path, FILE_READ_ATTRIBUTES);
  FILETIME written;
  if (h == INVALID_HANDLE_VALUE || !GetFileTime(h, nullptr, nullptr, &written)) {
    // The message is built before CloseHandle, which could change the last error that failure
    // reads.
    err = failure("cannot read the time of ", path);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return false;
  }
  CloseHandle(h);
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  ns = unix_ns_of_filetime(
      (static_cast<uint64_t>(written.dwHighDateTime) << 32) |
      written.dwLowDateTime);
  return true;
}

bool set_file_mtime_ns(const std::filesystem::path& path, int64_t ns,
                       std::string& err) {
  // A FILETIME cannot hold the last two digits of `ns`, so only multiples of 100 can read back
  // exactly.
  const uint64_t steps = filetime_of_unix_ns(ns);
  FILETIME written;
  written.dwLowDateTime = static_cast<DWORD>(steps);
  written.dwHighDateTime = static_cast<DWORD>(steps >> 32);
  HANDLE h = open_for_times(path, FILE_WRITE_ATTRIBUTES);
  // The null pointers leave the creation and last-access times as they are.
  if (h == INVALID_HANDLE_VALUE || !SetFileTime(h, nullptr, nullptr, &written)) {
    err = failure("cannot set the time of ", path);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return false;
  }
  CloseHandle(h);
  return true;
}

bool set_fd_mtime_ns(int fd, int64_t ns, std::string& err) {
  const uint64_t steps = filetime_of_unix_ns(ns);
  FILETIME written;
  written.dwLowDateTime = static_cast<DWORD>(steps);
  written.dwHighDateTime = static_cast<DWORD>(steps >> 32);
  // The handle still belongs to the descriptor, so it is not closed here on either path.
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE || !SetFileTime(h, nullptr, nullptr, &written)) {
    err = "cannot set the time: " + win32_error_text(GetLastError());
    return false;
  }
  return true;
}

// The caller keeps ownership of the handle. Both checks come before the first field is written, so
// a false return leaves `stamp` as it was.
bool stamp_of_handle(void* handle, FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(static_cast<HANDLE>(handle), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  stamp.dev = info.dwVolumeSerialNumber;
  stamp.ino = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) |
              info.nFileIndexLow;
  stamp.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) |
               info.nFileSizeLow;
  // This is the same conversion as in file_mtime_ns, so a stamp's time and one read by path are in
  // the same units and can be compared directly.
  stamp.mtime = unix_ns_of_filetime(
      (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  return true;
}

}  // namespace torvane
