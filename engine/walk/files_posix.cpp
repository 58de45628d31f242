// files_os.h on POSIX: directories are opened below the root held open,
// refusing a link in any element, and files relative to their directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef SYS_openat2
#include <linux/openat2.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "engine/match/printable.h"
#include "engine/walk/files_os.h"

namespace torvane {

namespace {

// Opens the directory `rel` below the root `root_fd` (names joined by "/",
// "" for the root itself) for reading. Returns its descriptor, or -1 with
// errno set (ELOOP or ENOTDIR where a link or no directory is in the place
// of one of its elements; `root_error` when the root itself did not open).
int open_below(int root_fd, int root_error, const std::string& rel) {
  if (root_fd < 0) {
    errno = root_error;
    return -1;
  }
#ifdef SYS_openat2
  // Where the kernel has openat2, one call asks the same: no link in any
  // element, nothing above the root. Where it has not (or a sandbox
  // refuses the call), each element is opened in turn below.
  static std::atomic<bool> without_openat2{false};
  if (!without_openat2.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    const long fd = syscall(SYS_openat2, root_fd, rel.empty() ? "." : rel.c_str(),
                            &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno != ENOSYS && errno != EPERM) {
      if (errno == EXDEV) errno = ELOOP;  // only a link can lead above it
      return -1;
    }
    without_openat2.store(true, std::memory_order_relaxed);
  }
#endif
  int dir = openat(root_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t pos = 0; dir >= 0 && pos < rel.size();) {
    size_t end = rel.find('/', pos);
    if (end == std::string::npos) end = rel.size();
    const int next = openat(dir, rel.substr(pos, end - pos).c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int saved = errno;
    close(dir);
    errno = saved;
    dir = next;
    pos = end + 1;
  }
  return dir;
}

}  // namespace

HeldDir::~HeldDir() {
  if (fd_ >= 0) close(fd_);
}

WalkRoot::WalkRoot(const std::string& root)
    : fd_(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      error_(fd_ < 0 ? errno : 0) {}

WalkRoot::~WalkRoot() {
  if (fd_ >= 0) close(fd_);
}

bool WalkRoot::list(const std::string& dir, const std::string& rel,
                    std::vector<DirListing::Entry>& out,
                    std::shared_ptr<const HeldDir>& held,
                    const WalkWarning& warn) const {
  // The files below it could not be opened by their paths.
  if (dir.size() >= PATH_MAX) {
    if (warn) {
      warn(printable_name(dir) + ": " + std::strerror(ENAMETOOLONG) +
           "; not searched");
    }
    return true;
  }
  const int dir_fd = open_below(fd_, error_, rel);
  DIR* d = dir_fd >= 0 ? fdopendir(dir_fd) : nullptr;
  if (d == nullptr) {
    const int saved = errno;
    if (dir_fd >= 0) close(dir_fd);
    return saved == EACCES || saved == ELOOP || saved == ENOTDIR;
  }
  const int fd = dirfd(d);
  // The listing's own descriptor goes with its buffer; the files are opened
  // from a second one to the same directory.
  const int keep = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (keep < 0) {
    closedir(d);
    return false;
  }
  held = std::make_shared<const HeldDir>(keep);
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
    const bool link = type == DT_LNK;
    if (link) {
      // A link counts by its target, but a linked directory is not entered.
      if (fstatat(fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      type = DT_REG;
    }
    if (type == DT_DIR || type == DT_REG)
      out.push_back({name, type == DT_DIR, link});
  }
  closedir(d);
  return ok;
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool open_regular_to_read(const char* file, int& fd, FileStamp& stamp) {
  const int opened = open(file, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (opened < 0) return false;
  struct stat st;
  if (fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(opened);
    return false;
  }
  stamp = stamp_of(st);
  fd = opened;
  return true;
}

bool open_listed_to_read(const WalkFile& file, int& fd, FileStamp* stamp) {
  const int opened = openat(file.dir->fd(), file.path.c_str() + file.name_at,
                            O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                                (file.link ? 0 : O_NOFOLLOW));
  if (opened < 0) return false;
  if (stamp != nullptr || file.link) {
    // A link's target is looked at, since the listing saw another moment's.
    struct stat st;
    if (fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(opened);
      return false;
    }
    if (stamp != nullptr) *stamp = stamp_of(st);
  }
  fd = opened;
  return true;
}

size_t held_dirs_room() {
  static const size_t room = [] {
    rlimit lim;
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return size_t{64};
    if (lim.rlim_cur < lim.rlim_max) {
      // Every descriptor the system grants: a walk of many small
      // directories runs no faster than the directories it may hold.
      rlimit raised = lim;
      raised.rlim_cur = std::min<rlim_t>(lim.rlim_max, rlim_t{1} << 20);
      if (setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised;
    }
    constexpr rlim_t kReserve = 256;  // for everything else the process opens
    const rlim_t spare = lim.rlim_cur > 2 * kReserve ? (lim.rlim_cur - kReserve) / 2 : 0;
    const size_t room = static_cast<size_t>(std::clamp<rlim_t>(spare, 64, 16384));
    // Each time the descriptor table grows while other threads run, the
    // kernel waits for every processor to pass a quiescent point, which
    // made a walk of many small directories twice as slow; grown once
    // here, before the walk's threads start, it never grows again.
    const int probe = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (probe >= 0) {
      const int top = fcntl(probe, F_DUPFD_CLOEXEC,
                            static_cast<int>(room + kReserve));
      if (top >= 0) close(top);
      close(probe);
    }
    return room;
  }();
  return room;
}

bool ends_in_separator(const std::string& path) { return path.back() == '/'; }

}  // namespace torvane
