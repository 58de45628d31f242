#include "engine/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "engine/langs.h"

namespace torvane {

namespace {

// Directory names the recursive walk never enters, compared exactly.
bool skipped_dir(std::string_view name) {
  static const std::string_view kSkip[] = {
      ".git", "__pycache__", "node_modules", ".venv", "build", "target"};
  return std::find(std::begin(kSkip), std::end(kSkip), name) != std::end(kSkip);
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
    ext.assign(name.substr(dot));
    for (char& c : ext) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return std::find(row->exts.begin(), row->exts.end(), ext) != row->exts.end();
}

struct Entry {
  std::string name;
  bool dir =
      false;  // a real directory; otherwise a regular file or a link to one
};

// Appends the directories and regular files of `dir` to `out`. Returns false
// when the walk must end: the directory could not be opened for a reason
// other than a denied permission, or reading it failed part way.
bool list_dir(const std::string& dir, std::vector<Entry>& out) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return errno == EACCES;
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

std::string join(const std::string& dir, const std::string& name) {
  std::string full;
  full.reserve(dir.size() + 1 + name.size());
  full += dir;
  if (!full.empty() && full.back() != '/') full += '/';
  full += name;
  return full;
}

// Walks `dir`, appending results in sorted order (each level is sorted by
// name, so the depth-first order is the element-wise path order). Returns
// false when the walk must end.
bool walk(const std::string& dir, const Opts& opts,
          std::vector<std::filesystem::path>& out) {
  std::vector<Entry> entries;
  const bool ok = list_dir(dir, entries);
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  for (const Entry& e : entries) {
    if (!opts.hidden && hidden_name(e.name)) continue;
    if (e.dir) {
      if (!opts.recursive || skipped_dir(e.name)) continue;
      if (!walk(join(dir, e.name), opts, out)) return false;
    } else if (lang_ok_name(e.name, opts.lang)) {
      out.emplace_back(join(dir, e.name));
    }
  }
  return ok;
}

}  // namespace

std::vector<std::filesystem::path> iter_files(const std::string& root,
                                              const Opts& opts) {
  std::vector<std::filesystem::path> out;
  struct stat st;
  if (stat(root.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    out.emplace_back(root);
    return out;
  }
  walk(root, opts, out);
  return out;
}

bool lang_ok(const std::filesystem::path& file, const std::string& lang) {
  return lang_ok_name(file.filename().native(), lang);
}

bool read_file(const std::filesystem::path& file, std::string& out) {
  const int fd =
      open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uintmax_t>(st.st_size) > kMaxFileSize) {
    close(fd);
    return false;
  }
  // Read one byte past the size the file had, so that a file that grew past
  // the cap since fstat is still refused.
  const size_t limit = kMaxFileSize + 1;
  size_t want = static_cast<size_t>(st.st_size) + 1;
  size_t got = 0;
  out.resize(want);
  bool ok = true;
  for (;;) {
    if (got == want) {
      if (want >= limit) {
        ok = false;  // grew past the cap
        break;
      }
      want = std::min(limit, want * 2);
      out.resize(want);
    }
    const ssize_t n = read(fd, out.data() + got, want - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (!ok) return false;
  out.resize(got);
  return std::memchr(out.data(), 0, got) == nullptr;
}

}  // namespace torvane
