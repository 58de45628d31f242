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
  listing.ok = handle.list(path, rel, entries, [&listing](const std::string& w) {
    listing.warning = w;
  });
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
  std::string ignored;  // a read-only file's close has nothing to lose
  const int fd = open_regular_to_read(file, opened);
  if (fd < 0) return std::nullopt;
  if (opened.size > kMaxFileSize) {
    close_file(fd, ignored);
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
  close_file(fd, ignored);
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
