#include "engine/walk/files.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "sys/ascii.h"
#include "sys/backup_dir.h"
#include "engine/walk/langs.h"
#include "engine/walk/path_filter.h"
#include "sys/path_text.h"
#include "engine/match/printable.h"
#include "sys/threads.h"
#include "engine/walk/walk_ahead.h"
#ifdef _WIN32
#include "sys/win32_text.h"
#endif

namespace torvane {

namespace {

// Directory names the recursive walk never enters: these, compared
// exactly, and backup directories.
bool skipped_dir(std::string_view name) {
  static const std::string_view kSkip[] = {
      ".git", "__pycache__", "node_modules", ".venv", "build", "target"};
  return std::find(std::begin(kSkip), std::end(kSkip), name) !=
             std::end(kSkip) ||
         name.substr(0, kBackupDirPrefix.size()) == kBackupDirPrefix;
}

bool hidden_name(std::string_view name) {
  return !name.empty() && name[0] == '.';
}

bool lang_ok_name(std::string_view name, const std::string& lang) {
  if (lang.empty() || lang == "(any)") return true;
  const Lang* row = nullptr;
  for (const Lang& l : LANGS) {
    if (l.name == lang) {
      row = &l;
      break;
    }
  }
  if (row == nullptr) return true;
  std::string ext;
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot != 0) {
    ext = ascii_lower(name.substr(dot));
  }
  return std::find(row->exts.begin(), row->exts.end(), ext) != row->exts.end();
}

// A real directory (`dir`), or a regular file or a link to one.
using Entry = DirListing::Entry;

// The platform's half: listing a directory, telling a regular file and
// opening one for reading.
#ifdef _WIN32

// The directory a walk starts in. Windows lists by path: each directory is
// checked for a link in its own place just before it is listed.
struct WalkRoot {
  explicit WalkRoot(const std::string&) {}
};

// Appends the directories and regular files of `dir` to `out`. Returns false
// when the walk must end: the directory could not be opened for a reason
// other than a denied access or a path too long for the system (which is
// handed to `warn`), or reading it failed part way. A reparse point (a
// symbolic link or a junction) counts as a link: by its target when that
// is a file, and never entered.
bool list_dir(const std::string& dir, const std::string& rel,
              const WalkRoot&, std::vector<Entry>& out,
              const WalkWarning& warn) {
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
        out.push_back({std::move(utf8), false});
      continue;
    }
    out.push_back({std::move(utf8), (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0});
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

// Opens the regular file `file` (links followed) for reading in binary
// mode. Returns its descriptor with `stamp` set, or -1 for a file that
// cannot be opened or is not a regular file.
int open_regular(const char* file, FileStamp& stamp) {
  HANDLE h = CreateFileW(widen(file).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  if (GetFileType(h) != FILE_TYPE_DISK || !stamp_of_handle(h, stamp)) {
    CloseHandle(h);
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h),
                                 _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return -1;
  }
  return fd;
}

long read_some(int fd, char* data, std::size_t n) {
  return _read(fd, data, n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n));
}

void close_file(int fd) { _close(fd); }

bool ends_in_separator(const std::string& path) {
  return path.back() == '\\' || path.back() == '/' || path.back() == ':';
}

#else

// The directory a walk starts in, held open while the walk runs. Every
// directory below it is opened from it one element at a time, refusing a
// link in each, so that a directory swapped for a link while the walk runs
// is never entered: what is listed is always inside the tree.
class WalkRoot {
 public:
  explicit WalkRoot(const std::string& root)
      : fd_(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        error_(fd_ < 0 ? errno : 0) {}
  ~WalkRoot() {
    if (fd_ >= 0) close(fd_);
  }
  WalkRoot(const WalkRoot&) = delete;
  WalkRoot& operator=(const WalkRoot&) = delete;

  // Opens the directory `rel` below the root (names joined by "/", "" for
  // the root itself) for reading. Returns its descriptor, or -1 with errno
  // set (ELOOP or ENOTDIR where a link or no directory is in the place of
  // one of its elements).
  int open_dir(const std::string& rel) const {
    if (fd_ < 0) {
      errno = error_;
      return -1;
    }
    int dir = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t pos = 0; dir >= 0 && pos < rel.size();) {
      size_t end = rel.find('/', pos);
      if (end == std::string::npos) end = rel.size();
      const int next =
          openat(dir, rel.substr(pos, end - pos).c_str(),
                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const int saved = errno;
      close(dir);
      errno = saved;
      dir = next;
      pos = end + 1;
    }
    return dir;
  }

 private:
  const int fd_;
  const int error_;
};

// Appends the directories and regular files of `dir`, which is `rel` below
// `root`, to `out`. Returns false when the walk must end: the directory
// could not be opened for a reason other than a denied permission, a link
// (or no directory) in its place, or a path too long for the system (which
// is handed to `warn`), or reading it failed part way.
bool list_dir(const std::string& dir, const std::string& rel,
              const WalkRoot& root, std::vector<Entry>& out,
              const WalkWarning& warn) {
  // The files below it could not be opened by their paths.
  if (dir.size() >= PATH_MAX) {
    if (warn) {
      warn(printable_name(dir) + ": " + std::strerror(ENAMETOOLONG) +
           "; not searched");
    }
    return true;
  }
  const int dir_fd = root.open_dir(rel);
  DIR* d = dir_fd >= 0 ? fdopendir(dir_fd) : nullptr;
  if (d == nullptr) {
    const int saved = errno;
    if (dir_fd >= 0) close(dir_fd);
    return saved == EACCES || saved == ELOOP || saved == ENOTDIR;
  }
  const int fd = dirfd(d);
  bool ok = true;
  for (;;) {
    errno = 0;
    dirent* e = readdir(d);
    if (e == nullptr) {
      ok = errno == 0;
      break;
    }
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
      continue;
    unsigned char type = e->d_type;
    struct stat st;
    if (type == DT_UNKNOWN) {
      if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode)   ? DT_DIR
             : S_ISREG(st.st_mode) ? DT_REG
             : S_ISLNK(st.st_mode) ? DT_LNK
                                   : DT_UNKNOWN;
    }
    if (type == DT_LNK) {
      // A link counts by its target, but a linked directory is not entered.
      if (fstatat(fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      type = DT_REG;
    }
    if (type == DT_DIR || type == DT_REG) out.push_back({name, type == DT_DIR});
  }
  closedir(d);
  return ok;
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens the regular file `file` (links followed) for reading. Returns its
// descriptor with `stamp` set, or -1 for a file that cannot be opened or is
// not a regular file.
int open_regular(const char* file, FileStamp& stamp) {
  const int fd = open(file, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  stamp = stamp_of(st);
  return fd;
}

long read_some(int fd, char* data, std::size_t n) { return read(fd, data, n); }

void close_file(int fd) { close(fd); }

bool ends_in_separator(const std::string& path) { return path.back() == '/'; }

#endif

// The path of the entry `name` of the directory `dir`, as the walk spells
// it: `dir` as given, a separator unless it ends in one, and `name`.
std::string join_path(const std::string& dir, const std::string& name) {
  std::string path = dir;
  if (!path.empty() && !ends_in_separator(path)) path += kPathSeparator;
  return path += name;
}

// The path of the directory `path` below the walk's `root`, as a filter
// takes it: names joined by "/", empty for the root itself.
std::string below_root(const std::string& path, const std::string& root) {
  std::string rel = path.substr(std::min(root.size(), path.size()));
  if (!rel.empty() && rel[0] == kPathSeparator) rel.erase(0, 1);
  if (kPathSeparator != '/') std::replace(rel.begin(), rel.end(), kPathSeparator, '/');
  return rel;
}

// The directory at `path` as the walk takes it: its entries sorted by name
// (so that the depth-first order is the element-wise path order), without
// those that `opts` (its filter included) leaves out.
DirListing walk_listing(const std::string& path, const std::string& root,
                        const WalkRoot& handle, const Opts& opts) {
  DirListing listing;
  std::vector<Entry> entries;
  const std::string rel = below_root(path, root);
  listing.ok = list_dir(path, rel, handle, entries,
                        [&listing](const std::string& w) { listing.warning = w; });
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  PathFilter::DirTest test;
  if (opts.filter && !entries.empty()) {
    test = opts.filter->dir(rel);
    if (listing.warning.empty()) listing.warning = std::move(test.warning);
  }
  for (Entry& e : entries) {
    if (!opts.hidden && hidden_name(e.name)) continue;
    if (e.dir && (!opts.recursive || skipped_dir(e.name))) continue;
    if (!e.dir && !lang_ok_name(e.name, opts.lang)) continue;
    if (test.take && !test.take(e.name, e.dir)) continue;
    listing.entries.push_back(std::move(e));
  }
  return listing;
}

// Walks the directory `dir`, whose path is `path`, visiting its files and
// those below it in order. `path` is the buffer in which every visited path
// is built; it holds the directory's path again on return. Returns false
// when the walk must end.
bool walk(WalkAhead& ahead, WalkAhead::Dir& dir, std::string& path,
          const FileVisitor& visit, const WalkWarning& warn) {
  const DirListing& listing = ahead.take(dir);
  if (!listing.warning.empty() && warn) warn(listing.warning);
  const size_t dir_size = path.size();
  const bool slash = !path.empty() && !ends_in_separator(path);
  size_t subdirs = 0;
  for (const Entry& e : listing.entries) {
    if (slash) path += kPathSeparator;
    path += e.name;
    const bool go_on =
        e.dir ? walk(ahead, ahead.subdir(dir, subdirs++), path, visit, warn)
              : visit(path);
    path.resize(dir_size);
    if (!go_on) return false;
  }
  const bool ok = listing.ok;
  ahead.release(dir);
  return ok;
}

}  // namespace

void walk_files(const std::string& root, const Opts& opts,
                const FileVisitor& visit, const WalkWarning& warn) {
  if (is_regular_file(root)) {
    visit(root);
    return;
  }
  // The directories are listed ahead on helper threads, the files visited
  // here in order.
  const WalkRoot handle(root);
  WalkAhead ahead(
      search_threads(opts.threads) - 1,
      [&opts, &root, &handle](const std::string& dir) {
        return walk_listing(dir, root, handle, opts);
      },
      join_path, root);
  std::string path = root;
  walk(ahead, ahead.root(), path, visit, warn);
}

std::vector<std::filesystem::path> iter_files(const std::string& root,
                                              const Opts& opts,
                                              const WalkWarning& warn) {
  std::vector<std::filesystem::path> out;
  walk_files(
      root, opts,
      [&out](const std::string& file) {
        out.emplace_back(file);
        return true;
      },
      warn);
  return out;
}

bool is_text(std::string_view content) {
  return std::memchr(content.data(), 0, content.size()) == nullptr;
}

bool lang_ok(const std::filesystem::path& file, const std::string& lang) {
  return lang_ok_name(path_text(file.filename()), lang);
}

namespace {

// The reading behind read_file and FileBuffer. `reserve(want, keep)` must
// return storage for at least `want` bytes whose first `keep` bytes are the
// ones it returned before. Returns the file's bytes in that storage, or
// std::nullopt for a refused file. `stamp`, when not null, receives the
// opened file's stamp.
template <typename Reserve>
std::optional<std::string_view> read_whole(const char* file,
                                           Reserve&& reserve,
                                           FileStamp* stamp = nullptr) {
  FileStamp opened;
  const int fd = open_regular(file, opened);
  if (fd < 0) return std::nullopt;
  if (opened.size > kMaxFileSize) {
    close_file(fd);
    return std::nullopt;
  }
  if (stamp != nullptr) *stamp = opened;
  // Ask for one byte past the size the file had, so that a file that grew
  // since fstat shows it: the reading then goes on until the end of the
  // file, and a file that grew past the cap is refused.
  const size_t size = static_cast<size_t>(opened.size);
  const size_t limit = kMaxFileSize + 1;
  size_t want = size + 1;
  size_t got = 0;
  char* data = reserve(want, got);
  bool ok = true;
  for (;;) {
    if (got == want) {
      if (want >= limit) {
        ok = false;  // grew past the cap
        break;
      }
      want = std::min(limit, want * 2);
      data = reserve(want, got);
    }
    const long n = read_some(fd, data + got, want - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    const bool short_read = static_cast<size_t>(n) < want - got;
    got += static_cast<size_t>(n);
    // A read that stops short exactly at the size fstat gave has reached
    // the end of the file as it was opened: a file longer by then would
    // have filled the byte past it. That saves asking again for the end.
    if (short_read && got == size) break;
  }
  close_file(fd);
  if (!ok || !is_text(std::string_view(data, got))) return std::nullopt;
  return std::string_view(data, got);
}

}  // namespace

bool read_file(const std::filesystem::path& file, std::string& out) {
  const std::optional<std::string_view> content =
      read_whole(path_text(file).c_str(), [&out](size_t want, size_t) {
        out.resize(want);
        return out.data();
      });
  if (!content) return false;
  out.resize(content->size());
  return true;
}

std::optional<std::string_view> FileBuffer::read(const std::string& file,
                                                 FileStamp* stamp) {
  return read_whole(
      file.c_str(),
      [this](size_t want, size_t keep) { return reserve(want, keep); }, stamp);
}

std::optional<std::string_view> FileBuffer::read(
    const std::filesystem::path& file, FileStamp* stamp) {
  return read(path_text(file), stamp);
}

char* FileBuffer::reserve(size_t want, size_t keep) {
  if (want > capacity_) {
    // Doubling keeps a run of ever larger files from copying each time;
    // nothing is cleared, as the file's bytes overwrite the storage.
    const size_t capacity =
        std::max(want, std::min(kMaxFileSize + 1, capacity_ * 2));
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (keep > 0) std::memcpy(grown.get(), data_.get(), keep);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  return data_.get();
}

}  // namespace torvane
