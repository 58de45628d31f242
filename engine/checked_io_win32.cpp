// The Windows half of checked_io.h: files are opened with CreateFileW under
// their UTF-16 names and always read and written in binary mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "engine/checked_io.h"
#include "engine/file_stamp.h"
#include "engine/file_time.h"
#include "engine/win32_text.h"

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

// Opens the regular file at `path` for reading or writing, the last element
// itself when it is a link (a reparse point), which is then refused, and
// fills `stamp`. Returns the binary descriptor, or -1 with `err` set and
// `refused` telling whether the path no longer leads, without a link, to a
// regular file (rather than the file refusing the access). A link in a
// directory on the way is followed; the applies check the real path.
int open_regular(const std::string& path, bool write, FileStamp& stamp,
                 std::string& err, bool& refused) {
  refused = true;
  HANDLE h = CreateFileW(
      widen(path).c_str(), write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
      FILE_SHARE_READ | (write ? 0 : FILE_SHARE_WRITE | FILE_SHARE_DELETE),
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
    return -1;
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    err = "a symbolic link is in its place";
    CloseHandle(h);
    return -1;
  }
  if (GetFileType(h) != FILE_TYPE_DISK || !stamp_of_handle(h, stamp)) {
    err = "not a regular file";
    CloseHandle(h);
    return -1;
  }
  const int fd = descriptor_of(h, write ? _O_RDWR : _O_RDONLY);
  if (fd < 0) {
    refused = false;
    err = std::string("cannot open: ") + std::strerror(errno);
  }
  return fd;
}

// Reads `fd` from its current offset to the end into `out`. On failure
// returns false with `err` set.
bool read_to_end(int fd, std::string& out, std::string& err) {
  out.clear();
  char buf[65536];
  while (true) {
    const int n = _read(fd, buf, sizeof buf);
    if (n < 0) {
      err = std::string("read failed: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

// Empties the open file `fd`.
bool empty_file(int fd) {
  return _chsize_s(fd, 0) == 0 && _lseeki64(fd, 0, SEEK_SET) == 0;
}

// Puts the old content from `copy` back into the open file `fd` (emptied
// first) with the last-write time `mtime`. On failure returns false with
// `err` set.
bool put_back(int fd, const std::filesystem::path& copy, int64_t mtime,
              std::string& err) {
  std::string old;
  if (!read_raw(copy, old, err)) return false;
  if (!empty_file(fd)) {
    err = std::string("cannot empty it: ") + std::strerror(errno);
    return false;
  }
  if (!write_all(fd, old, err)) {
    err = "write failed: " + err;
    return false;
  }
  std::string ignored;  // the content is what matters, not its time
  set_fd_mtime_ns(fd, mtime, ignored);
  return true;
}

}  // namespace

bool write_all(int fd, std::string_view data, std::string& err) {
  size_t done = 0;
  while (done < data.size()) {
    const size_t left = data.size() - done;
    const unsigned chunk = left > (1u << 30) ? (1u << 30)
                                             : static_cast<unsigned>(left);
    const int n = _write(fd, data.data() + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = std::strerror(n == 0 ? ENOSPC : errno);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool write_close(int fd, std::string_view data, std::string& err) {
  if (!write_all(fd, data, err)) {
    err = "write failed: " + err;
    _close(fd);
    return false;
  }
  if (_close(fd) != 0) {
    err = std::string("close failed: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool read_raw(const std::filesystem::path& path, std::string& out,
              std::string& err) {
  HANDLE h = CreateFileW(wide_path(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    err = reason("cannot open");
    return false;
  }
  out.clear();
  char buf[65536];
  while (true) {
    DWORD n = 0;
    if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
      err = reason("read failed");
      CloseHandle(h);
      return false;
    }
    if (n == 0) break;
    out.append(buf, n);
  }
  CloseHandle(h);
  return true;
}

bool read_regular(const std::string& path, uint64_t max_size,
                  std::string& out, FileStamp& stamp, std::string& err) {
  bool refused = false;
  const int fd = open_regular(path, false, stamp, err, refused);
  if (fd < 0) return false;
  bool ok = stamp.size <= max_size;
  if (!ok) err = "it grew to " + std::to_string(stamp.size) + " bytes";
  if (ok) {
    out.reserve(static_cast<size_t>(stamp.size));
    ok = read_to_end(fd, out, err);
  }
  _close(fd);
  return ok;
}

RewriteOutcome rewrite_in_place(const std::string& path,
                                const FileStamp& planned,
                                std::string_view data,
                                const std::filesystem::path& copy,
                                std::string& err) {
  FileStamp now;
  bool refused = false;
  const int fd = open_regular(path, true, now, err, refused);
  if (fd < 0) {
    return refused ? RewriteOutcome::kConflict : RewriteOutcome::kUnchanged;
  }
  if (!now.same_file(planned)) {
    err = "another file is in its place";
    _close(fd);
    return RewriteOutcome::kConflict;
  }
  if (now != planned) {
    err = "it changed since it was read";
    _close(fd);
    return RewriteOutcome::kConflict;
  }
  if (!empty_file(fd)) {
    err = std::string("cannot empty it: ") + std::strerror(errno);
    _close(fd);
    return RewriteOutcome::kUnchanged;
  }
  if (write_all(fd, data, err)) {
    if (_close(fd) == 0) return RewriteOutcome::kWritten;
    err = std::string("close failed: ") + std::strerror(errno);
    return RewriteOutcome::kLost;
  }
  err = "write failed: " + err;
  std::string why;
  const bool back = put_back(fd, copy, planned.mtime, why);
  if (!back) err += "; putting the copy back failed too: " + why;
  if (_close(fd) != 0 && back) {
    err += "; putting the copy back failed too: close failed: " +
           std::string(std::strerror(errno));
    return RewriteOutcome::kLost;
  }
  return back ? RewriteOutcome::kRestored : RewriteOutcome::kLost;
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

bool write_new_file(const std::filesystem::path& path, std::string_view data,
                    std::string& err) {
  int fd = -1;
  return open_new_file(path, fd, err) && write_close(fd, data, err);
}

bool overwrite_file(const std::filesystem::path& path, std::string_view data,
                    bool create, std::string& err, bool* truncated,
                    std::optional<int64_t> mtime) {
  *truncated = false;
  // The same file is opened and cut to length, so that it keeps its file
  // id, attributes, security and hard links. A reparse point is opened
  // itself, never followed, and then refused.
  HANDLE h = CreateFileW(wide_path(path).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ, nullptr,
                         create ? OPEN_ALWAYS : OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    err = reason("cannot open for writing");
    return false;
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    err = "a symbolic link is in its place";
    CloseHandle(h);
    return false;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    err = "not a regular file";
    CloseHandle(h);
    return false;
  }
  if (!SetEndOfFile(h)) {
    err = reason("cannot truncate");
    CloseHandle(h);
    return false;
  }
  *truncated = true;
  const int fd = descriptor_of(h);
  if (fd < 0) {
    err = std::string("cannot open for writing: ") + std::strerror(errno);
    return false;
  }
  if (!write_all(fd, data, err)) {
    err = "write failed: " + err;
    _close(fd);
    return false;
  }
  std::string ignored;  // the content is what matters, not its time
  if (mtime) set_fd_mtime_ns(fd, *mtime, ignored);
  if (_close(fd) != 0) {
    err = std::string("close failed: ") + std::strerror(errno);
    return false;
  }
  return true;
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
