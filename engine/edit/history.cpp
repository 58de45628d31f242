#include "engine/edit/history.h"

#include <chrono>
#include <charconv>
#include <filesystem>
#include <limits>
#include <map>

#include "engine/edit/manifest.h"
#include "sys/checked_io.h"
#include "sys/checked_io_os.h"
#include "sys/file_lock.h"
#include "sys/file_stamp.h"
#include "sys/path_text.h"
#include "sys/state_dir.h"

namespace torvane {

namespace {

bool read_number(std::string_view text, int64_t& out) {
  const auto [ptr, ec] =
      std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  for (;;) {
    const size_t tab = line.find('\t', pos);
    fields.push_back(line.substr(pos, tab - pos));
    if (tab == std::string_view::npos) break;
    pos = tab + 1;
  }
  return fields;
}

}  // namespace

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string recorded_path(const std::string& path) {
  // A Windows path of the extended form (\\?\C:\...) is absolute and
  // normal already, and making it absolute again would mangle it.
  if (path.starts_with("\\\\?\\")) return path;
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(text_path(path), ec);
  return ec ? path : path_text(abs.lexically_normal());
}

bool history_path(std::string& path, std::string& err) {
  std::string dir;
  if (!state_dir(state_place(), dir, err)) return false;
  path = path_text(text_path(dir) / "history.tsv");
  return true;
}

namespace {

// Opens the history at `path` (with `write`, for reading and writing)
// through no link, and only when it is this user's: another's could have
// been written by anyone.
bool open_history(const std::string& path, bool write, int& fd,
                  std::string& err) {
  FileStamp stamp;
  bool refused = false;
  std::string why;
  if (!open_regular(path, write, fd, stamp, refused, why)) {
    err = "cannot open " + path + ": " + why;
    return false;
  }
  if (!fd_is_ours(fd)) {
    close_file(fd, why);
    err = path + " belongs to another user; it is left alone (remove it, or "
          "move the state directory)";
    return false;
  }
  return true;
}

// Reads the open `fd` from where it is to its end into `out`, then, on
// failure only, closes it.
bool read_rest(int fd, const std::string& path, std::string& out,
               std::string& err) {
  char buf[65536];
  long n = 0;
  while ((n = read_some(fd, buf, sizeof buf)) > 0) out.append(buf, n);
  if (n == 0) return true;
  std::string why;
  close_file(fd, why);
  err = "cannot read " + path;
  return false;
}

}  // namespace

bool append_history_line(const std::string& path,
                         const std::vector<std::string>& fields,
                         std::string& err) {
  std::string line;
  for (const std::string& f : fields) {
    if (!manifest_field_ok(f)) {
      err = "a field holds a tab or line break: " + f;
      return false;
    }
    line += (line.empty() ? "" : "\t") + f;
  }
  line += "\n";
  // Made empty when missing (by whichever writer comes first), then opened
  // for reading and writing by every writer alike.
  std::string why, made_why;
  int fd = -1;
  const bool made = open_new_file(text_path(path), fd, made_why);
  if (made) close_file(fd, why);
  if (!open_history(path, true, fd, err)) {
    // Not there because it could not be made (a read-only disk, say).
    std::error_code ec;
    if (!made && !std::filesystem::exists(
                     std::filesystem::symlink_status(text_path(path), ec)))
      err = "cannot create " + path + ": " + made_why;
    return false;
  }
  if (!lock_file(fd, why)) {
    close_file(fd, why);
    err = "cannot lock " + path + ": " + why;
    return false;
  }
  // Reading to the end puts the writing there, while the lock keeps every
  // other writer out.
  std::string text;
  if (!read_rest(fd, path, text, err)) return false;
  if (!text.empty() && text.back() != '\n') line = "\n" + line;
  const bool ok = write_all(fd, line, why);
  // A write cut short (a full disk) is taken back, so that no half line is
  // left for the next reader to skip as damaged.
  std::error_code cut;
  if (!ok) std::filesystem::resize_file(text_path(path), text.size(), cut);
  std::string close_why;
  const bool closed = close_file(fd, close_why);
  if (!ok || !closed) {
    err = "cannot write " + path + ": " + (ok ? close_why : why);
    return false;
  }
  return true;
}

bool record_apply(const HistoryRecord& r, std::string& err) {
  std::string path;
  if (!history_path(path, err)) return false;
  return append_history_line(
      path,
      {"apply", std::to_string(r.time != 0 ? r.time : now_ns()), r.program,
       std::to_string(r.files), std::to_string(r.replacements),
       recorded_path(r.root), recorded_path(r.backup_dir)},
      err);
}

namespace {

// Records a line of `kind` (undo, prune) that marks the apply of
// `backup_dir`.
bool record_mark(const char* kind, const std::string& program,
                 const std::string& backup_dir, std::string& err) {
  std::string path;
  if (!history_path(path, err)) return false;
  return append_history_line(path,
                             {kind, std::to_string(now_ns()), program,
                              recorded_path(backup_dir)},
                             err);
}

}  // namespace

bool record_undo(const std::string& program, const std::string& backup_dir,
                 std::string& err) {
  return record_mark("undo", program, backup_dir, err);
}

bool record_prune(const std::string& program, const std::string& backup_dir,
                  std::string& err) {
  return record_mark("prune", program, backup_dir, err);
}

std::vector<HistoryRecord> parse_history(std::string_view text,
                                         int& damaged) {
  damaged = 0;
  std::vector<HistoryRecord> records;
  std::map<std::string, size_t> newest;  // backup dir -> its last apply
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    const bool whole = end != std::string_view::npos;
    if (!whole) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    const std::vector<std::string_view> f = split_tabs(line);
    HistoryRecord r;
    if (whole && f.size() == 7 && f[0] == "apply" && read_number(f[1], r.time) &&
        read_number(f[3], r.files) && read_number(f[4], r.replacements) &&
        !f[2].empty() && !f[6].empty()) {
      r.program = f[2];
      r.root = f[5];
      r.backup_dir = f[6];
      newest[r.backup_dir] = records.size();
      records.push_back(std::move(r));
    } else if (whole && f.size() == 4 && (f[0] == "undo" || f[0] == "prune") &&
               read_number(f[1], r.time)) {
      const auto it = newest.find(std::string(f[3]));
      if (it == newest.end()) continue;
      if (f[0] == "undo")
        records[it->second].undone = true;
      else
        records[it->second].pruned = r.time;
    } else {
      ++damaged;
    }
  }
  return records;
}

bool read_history(std::vector<HistoryRecord>& records, int& damaged,
                  std::string& err) {
  records.clear();
  damaged = 0;
  // A reader makes nothing: with no state directory yet there is no
  // history, and the directory is checked (and made) only by a writer.
  const StatePlace place = state_place();
  std::error_code ec;
  if (place.base.empty() ||
      !std::filesystem::exists(std::filesystem::symlink_status(
          text_path(place.base) / text_path(place.name), ec)))
    return true;
  std::string path;
  if (!history_path(path, err)) return false;
  if (!std::filesystem::exists(
          std::filesystem::symlink_status(text_path(path), ec)))
    return true;
  int fd = -1;
  std::string text, why;
  if (!open_history(path, false, fd, err) || !read_rest(fd, path, text, err))
    return false;
  close_file(fd, why);
  records = parse_history(text, damaged);
  return true;
}

}  // namespace torvane
