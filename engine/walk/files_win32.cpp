// files_os.h on Windows: directories are listed by path, a reparse point
// (a symbolic link or a junction) counts as a link, and a file is read only
// when its final path lies below the root's.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "engine/match/printable.h"
#include "engine/walk/files_os.h"
#include "sys/real_path.h"
#include "sys/win32_text.h"

namespace torvane {

HeldDir::~HeldDir() = default;

namespace {

// The real path of the walk's root; "" when it has none, and nothing below
// it is then opened.
std::string root_real_path(const std::string& root) {
  std::string real, err;
  return real_path(root, real, err) ? real : std::string();
}

}  // namespace

WalkRoot::WalkRoot(const std::string& root)
    : real_(std::make_shared<const HeldDir>(root_real_path(root))) {}

WalkRoot::~WalkRoot() = default;

// A reparse point counts by its target when that is a file, and is never
// entered.
bool WalkRoot::list(const std::string& dir, const std::string& rel,
                    std::vector<DirListing::Entry>& out,
                    std::shared_ptr<const HeldDir>& held,
                    const WalkWarning& warn) const {
  held = real_;
  const std::wstring wdir = widen(dir);
  // A directory below the root that a link (a reparse point) has taken the
  // place of since its parent was listed is not entered.
  if (!rel.empty()) {
    const DWORD attrs = GetFileAttributesW(wdir.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES &&
        (attrs & FILE_ATTRIBUTE_REPARSE_POINT))
      return true;
  }
  const std::wstring pattern =
      wdir + (wdir.empty() || wdir.back() == L'\\' || wdir.back() == L'/'
                  ? L"*"
                  : L"\\*");
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILENAME_EXCED_RANGE) {
      if (warn) {
        warn(printable_name(dir) + ": " + win32_error_text(code) +
             "; not searched");
      }
      return true;
    }
    return code == ERROR_ACCESS_DENIED || code == ERROR_FILE_NOT_FOUND;
  }
  do {
    const wchar_t* name = found.cFileName;
    if (name[0] == L'.' &&
        (name[1] == 0 || (name[1] == L'.' && name[2] == 0)))
      continue;
    const DWORD attrs = found.dwFileAttributes;
    std::string utf8 = narrow(name);
    if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
      const DWORD target = GetFileAttributesW(
          (wdir + L"\\" + name).c_str());
      if (target != INVALID_FILE_ATTRIBUTES &&
          (target & FILE_ATTRIBUTE_DIRECTORY) == 0)
        out.push_back({std::move(utf8), false, true});
      continue;
    }
    out.push_back(
        {std::move(utf8), (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0, false});
  } while (FindNextFileW(find, &found));
  const bool ok = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(find);
  return ok;
}

bool is_regular_file(const std::string& path) {
  const DWORD attrs = GetFileAttributesW(widen(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES &&
         (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

namespace {

// Opens the regular file `file` (links followed) for reading, in binary
// mode, refusing it unless `accept` (given the handle) says yes. Returns
// true with the descriptor in `fd` and `stamp` set.
template <typename Accept>
bool open_disk_file(const char* file, int& fd, FileStamp& stamp,
                    Accept&& accept) {
  HANDLE h = CreateFileW(widen(file).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(h) != FILE_TYPE_DISK || !stamp_of_handle(h, stamp) ||
      !accept(h)) {
    CloseHandle(h);
    return false;
  }
  const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(h),
                                     _O_RDONLY | _O_BINARY);
  if (opened < 0) {
    CloseHandle(h);
    return false;
  }
  fd = opened;
  return true;
}

}  // namespace

bool open_regular_to_read(const char* file, int& fd, FileStamp& stamp) {
  return open_disk_file(file, fd, stamp, [](HANDLE) { return true; });
}

// A directory of the tree swapped for a link after its listing would lead
// the path elsewhere: the opened file must still lie below the root, or,
// for a file listed as a link (whose target may lie anywhere), the
// directory it is listed in.
bool open_listed_to_read(const WalkFile& file, int& fd, FileStamp* stamp) {
  const std::string& root = file.dir->root_real();
  FileStamp opened;
  const bool ok = open_disk_file(file.path.c_str(), fd, opened, [&](HANDLE h) {
    std::string real, err;
    const bool found =
        file.link ? real_path(file.path.substr(0, file.name_at), real, err)
                  : handle_real_path(h, real, err);
    return found && !root.empty() && path_within(root, real);
  });
  if (ok && stamp != nullptr) *stamp = opened;
  return ok;
}

size_t held_dirs_room() { return 16384; }

bool ends_in_separator(const std::string& path) {
  return path.back() == '\\' || path.back() == '/' || path.back() == ':';
}

}  // namespace torvane
