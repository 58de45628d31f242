// The Windows half of checked_io_os.h and of checked_io.h's opens, creation
// and flush to disk: files are opened with CreateFileW under their UTF-16
// names and always read and written in binary mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "sys/checked_io.h"
#include "sys/checked_io_os.h"
#include "sys/file_stamp.h"
#include "sys/file_time.h"
#include "sys/win32_text.h"

namespace torvane {

namespace {

std::string reason(const char* what, DWORD code = GetLastError()) {
  return std::string(what) + ": " + win32_error_text(code);
}

// Hands `h` to the C runtime as a binary descriptor; closes it on failure.
int descriptor_of(HANDLE h, int flags = _O_WRONLY) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h),
                                 flags | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

// How much of `size` bytes one _read or _write, which count in an int, is
// given.
unsigned chunk_of(std::size_t size) {
  return size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
}

// Whether the open handle `h` is a regular file itself, not a link (a
// reparse point) nor a device or pipe. Otherwise returns false with `err`
// set.
bool keep_regular(HANDLE h, std::string& err) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    err = "a symbolic link is in its place";
    return false;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    err = "not a regular file";
    return false;
  }
  return true;
}

}  // namespace

// A link in a directory on the way is followed; the applies check the real
// path. A file open for writing is shared with other writers: the applies
// take turns on it through its lock (file_lock.h), which keeps the others'
// writes out while it is held.
bool open_regular(const std::string& path, bool write, int& fd,
                  FileStamp& stamp, bool& refused, std::string& err) {
  refused = true;
  HANDLE h = CreateFileW(
      widen(path).c_str(), write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
      FILE_SHARE_READ | FILE_SHARE_WRITE | (write ? 0 : FILE_SHARE_DELETE),
      nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      err = "it is gone";
    } else {
      refused = false;
      err = reason(write ? "cannot open for writing" : "cannot open", code);
    }
    return false;
  }
  if (!keep_regular(h, err)) {
    CloseHandle(h);
    return false;
  }
  if (!stamp_of_handle(h, stamp)) {
    err = "not a regular file";
    CloseHandle(h);
    return false;
  }
  fd = descriptor_of(h, write ? _O_RDWR : _O_RDONLY);
  if (fd < 0) {
    refused = false;
    err = std::string("cannot open: ") + std::strerror(errno);
  }
  return fd >= 0;
}

bool fd_is_ours(int) { return true; }

bool stamp_of_fd(int fd, FileStamp& stamp, std::string& err) {
  if (stamp_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), stamp))
    return true;
  err = reason("cannot query");
  return false;
}

// The mode is the POSIX half's business; a directory on the way is
// followed here, and restore checks the real path of the one it writes.
bool open_to_overwrite(const std::filesystem::path& path,
                       std::optional<unsigned> create_mode, int& fd,
                       std::string& err) {
  // The same file is opened, so that it keeps its file id, attributes,
  // security and hard links.
  HANDLE h = CreateFileW(wide_path(path).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ, nullptr,
                         create_mode ? OPEN_ALWAYS : OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    err = reason("cannot open for writing");
    return false;
  }
  if (!keep_regular(h, err)) {
    CloseHandle(h);
    return false;
  }
  fd = descriptor_of(h);
  if (fd < 0) err = std::string("cannot open for writing: ") + std::strerror(errno);
  return fd >= 0;
}

bool open_to_read(const std::filesystem::path& path, int& fd,
                  std::string& err) {
  HANDLE h = CreateFileW(wide_path(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    err = reason("cannot open");
    return false;
  }
  fd = descriptor_of(h, _O_RDONLY);
  if (fd < 0) err = std::string("cannot open: ") + std::strerror(errno);
  return fd >= 0;
}

long read_some(int fd, char* buf, std::size_t size) {
  return _read(fd, buf, chunk_of(size));
}

long write_some(int fd, const char* data, std::size_t size) {
  return _write(fd, data, chunk_of(size));
}

bool empty_file(int fd, std::string& err) {
  if (_chsize_s(fd, 0) == 0 && _lseeki64(fd, 0, SEEK_SET) == 0) return true;
  err = std::string("cannot empty it: ") + std::strerror(errno);
  return false;
}

bool close_file(int fd, std::string& err) {
  if (_close(fd) == 0) return true;
  err = std::string("close failed: ") + std::strerror(errno);
  return false;
}

bool open_new_file(const std::filesystem::path& path, int& fd,
                   std::string& err) {
  // CREATE_NEW fails on any existing name; opening the reparse point itself
  // means a link is never followed.
  HANDLE h = CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    err = reason("cannot create");
    return false;
  }
  fd = descriptor_of(h);
  if (fd < 0) err = std::string("cannot create: ") + std::strerror(errno);
  return fd >= 0;
}

bool sync_filesystem(const std::filesystem::path& path, std::string& err) {
  // Flushing a whole volume needs administrator rights, so every file of
  // the directory is flushed to disk instead, then the directory itself.
  const std::wstring dir = wide_path(path);
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoBasic,
                                 &found, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    err = reason("cannot open directory");
    return false;
  }
  bool ok = true;
  do {
    if (found.dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    HANDLE h = CreateFileW((dir + L"\\" + found.cFileName).c_str(),
                           GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE || !FlushFileBuffers(h)) {
      if (ok) err = reason("flush to disk failed");
      ok = false;
    }
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  HANDLE d = CreateFileW(dir.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
  if (d != INVALID_HANDLE_VALUE) {
    FlushFileBuffers(d);  // not every filesystem flushes a directory
    CloseHandle(d);
  }
  return ok;
}

}  // namespace torvane
