#include "engine/walk/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/walk/files_os.h"
#include "engine/walk/langs.h"
#include "engine/walk/path_filter.h"
#include "engine/walk/walk_ahead.h"
#include "sys/ascii.h"
#include "sys/backup_dir.h"
#include "sys/checked_io_os.h"
#include "sys/path_text.h"
#include "sys/threads.h"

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
  std::shared_ptr<const HeldDir> held;
  listing.ok = handle.list(path, rel, entries, held,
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
    if (!e.dir) listing.held = held;  // only a directory with files is held
    listing.entries.push_back(std::move(e));
  }
  return listing;
}

// Walks the directory `dir`, whose path is file.path, visiting its files
// and those below it in order. `file` is the buffer in which every visited
// file is built; it holds the directory's path again on return. Returns
// false when the walk must end.
bool walk(WalkAhead& ahead, WalkAhead::Dir& dir, WalkFile& file,
          const FileVisitor& visit, const WalkWarning& warn) {
  DirListing& listing = ahead.take(dir);
  if (!listing.warning.empty() && warn) warn(listing.warning);
  std::string& path = file.path;
  const size_t dir_size = path.size();
  const bool slash = !path.empty() && !ends_in_separator(path);
  // The directory is let go of once its last file is visited, so that a
  // deep walk does not hold every directory above it.
  size_t files_left = 0;
  for (const Entry& e : listing.entries) files_left += !e.dir;
  std::shared_ptr<const HeldDir> held = std::move(listing.held);
  size_t subdirs = 0;
  for (const Entry& e : listing.entries) {
    if (slash) path += kPathSeparator;
    const size_t name_at = path.size();
    path += e.name;
    bool go_on;
    if (e.dir) {
      go_on = walk(ahead, ahead.subdir(dir, subdirs++), file, visit, warn);
    } else {
      if (--files_left == 0) {
        file.dir = std::move(held);
      } else {
        file.dir = held;
      }
      file.name_at = name_at;
      file.link = e.link;
      go_on = visit(file);
      file.dir.reset();
    }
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
    visit(WalkFile(root));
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
      join_path, root, WalkAhead::kHeldEntries, held_dirs_room() / 4);
  WalkFile file(root);
  walk(ahead, ahead.root(), file, visit, warn);
}

std::vector<std::filesystem::path> iter_files(const std::string& root,
                                              const Opts& opts,
                                              const WalkWarning& warn) {
  std::vector<std::filesystem::path> out;
  walk_files(
      root, opts,
      [&out](const WalkFile& file) {
        out.emplace_back(file.path);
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

// The reading behind read_file and FileBuffer, from the open descriptor
// `fd`, which it closes. `reserve(want, keep)` must return storage for at
// least `want` bytes whose first `keep` bytes are the ones it returned
// before; `first` is how many bytes the first read asks for (the larger of
// the storage at hand and the size the file had, if known, plus one).
// Returns the file's bytes in that storage, or std::nullopt for a refused
// file.
template <typename Reserve>
std::optional<std::string_view> read_whole(int fd, size_t first,
                                           Reserve&& reserve) {
  std::string ignored;  // a read-only file's close has nothing to lose
  const size_t limit = kMaxFileSize + 1;
  size_t want = std::min(limit, std::max<size_t>(first, 1));
  size_t got = 0;
  char* data = reserve(want, got);
  bool ok = true;
  for (;;) {
    if (got == want) {
      if (want >= limit) {
        ok = false;  // over the cap
        break;
      }
      // A file larger than the storage at hand: its size, where the
      // system tells it, saves growing the storage step by step (every
      // step copies, and keeps the smaller storage in the heap).
      FileStamp now;
      std::string unknown;
      const size_t told = stamp_of_fd(fd, now, unknown) && now.size < limit
                              ? static_cast<size_t>(now.size) + 1
                              : 0;
      want = std::min(limit, std::max(want * 2, told));
      data = reserve(want, got);
    }
    const long n = read_some(fd, data + got, want - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    got += static_cast<size_t>(n);
    // A regular file gives fewer bytes than asked for only at its end, so
    // no further read is needed to learn it.
    if (got < want) break;
  }
  close_file(fd, ignored);
  if (!ok || !is_text(std::string_view(data, got))) return std::nullopt;
  return std::string_view(data, got);
}

// The first read's size for a file of `known` bytes (when known) read into
// storage of `capacity` bytes: all of it, and one byte more to see its end.
size_t first_read(size_t capacity, std::optional<std::uintmax_t> known) {
  constexpr size_t kLeast = size_t{64} << 10;
  size_t want = std::max(capacity, kLeast);
  if (known) want = std::max(want, static_cast<size_t>(*known) + 1);
  return want;
}

// Opens `file` as FileBuffer::read says: true with the descriptor in `fd`,
// false for a refused file. `stamp`, when not null, receives the opened
// file's stamp. A file opened by its path is always looked at, and one
// known to be over the cap is refused before it is read.
bool open_to_search(const WalkFile& file, int& fd, FileStamp* stamp) {
  FileStamp opened;
  FileStamp* const look = stamp != nullptr || !file.dir ? &opened : nullptr;
  int opened_fd = -1;
  if (!(file.dir ? open_listed_to_read(file, opened_fd, look)
                 : open_regular_to_read(file.path.c_str(), opened_fd, opened)))
    return false;
  if (look != nullptr && opened.size > kMaxFileSize) {
    std::string ignored;
    close_file(opened_fd, ignored);
    return false;
  }
  if (stamp != nullptr) *stamp = opened;
  fd = opened_fd;
  return true;
}

}  // namespace

bool read_file(const std::filesystem::path& file, std::string& out) {
  FileStamp stamp;
  int fd = -1;
  if (!open_to_search(WalkFile(path_text(file)), fd, &stamp)) return false;
  const std::optional<std::string_view> content =
      read_whole(fd, first_read(0, stamp.size), [&out](size_t want, size_t) {
        out.resize(want);
        return out.data();
      });
  if (!content) return false;
  out.resize(content->size());
  return true;
}

std::optional<std::string_view> FileBuffer::read(const WalkFile& file,
                                                 FileStamp* stamp) {
  int fd = -1;
  if (!open_to_search(file, fd, stamp)) return std::nullopt;
  const std::optional<std::uintmax_t> known =
      stamp != nullptr ? std::optional<std::uintmax_t>(stamp->size) : std::nullopt;
  return read_whole(fd, first_read(capacity_, known),
                    [this](size_t want, size_t keep) { return reserve(want, keep); });
}

std::optional<std::string_view> FileBuffer::read(const std::string& file,
                                                 FileStamp* stamp) {
  return read(WalkFile(file), stamp);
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
