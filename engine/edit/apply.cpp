#include "engine/edit/apply.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sys/backup_dir.h"
#include "sys/checked_io.h"
#include "sys/file_time.h"
#include "engine/walk/files.h"
#include "engine/edit/manifest.h"
#include "sys/path_text.h"
#include "sys/real_path.h"
#include "sys/sha256.h"

namespace torvane {

namespace {

namespace fs = std::filesystem;

// One file to rewrite.
struct Job {
  const FileGroup* group;
  std::string real;         // its real path, through which it is written
  FileStamp stamp;          // the file as its fingerprint was checked
  std::string old_content;  // the bytes the fingerprint was checked on
  std::string new_content;
  int32_t count = 0;   // applied matches
  std::string copy;    // its backup copy, once made
};

// Replaces the lines in `lines` (by 1-based number) and keeps every line
// feed and every line's carriage return where they were.
std::string rebuild(std::string_view content,
                    const std::map<int32_t, const MatchItem*>& lines) {
  std::string out;
  out.reserve(content.size());
  int32_t number = 1;
  size_t pos = 0;
  while (true) {
    size_t eol = content.find('\n', pos);
    std::string_view piece = content.substr(
        pos, eol == std::string_view::npos ? std::string_view::npos
                                           : eol - pos);
    auto it = lines.find(number);
    if (it == lines.end()) {
      out += piece;
    } else {
      out += it->second->new_text;
      if (!piece.empty() && piece.back() == '\r') out += '\r';
    }
    if (eol == std::string_view::npos) break;
    out += '\n';
    pos = eol + 1;
    ++number;
  }
  return out;
}

std::string files_failed(size_t n) {
  return std::to_string(n) + (n == 1 ? " file failed" : " files failed");
}

// Copies every job's checked content into a new backup directory, writes
// the manifest and flushes them to disk, all before any file is
// overwritten. On failure every job goes into `report.failures`,
// the partial directory is removed and `report.error` says why.
bool make_backup(std::vector<Job>& jobs, ApplyReport& report,
                 std::string& dir) {
  std::string err;
  if (!make_backup_dir(dir, err)) {
    report.error = "nothing written: " + err;
    for (const Job& job : jobs) {
      report.failures.push_back({job.group->path, "not backed up: " + err});
    }
    return false;
  }
  std::string manifest;
  size_t k = 0;
  for (; k < jobs.size(); ++k) {
    const FileGroup& g = *jobs[k].group;
    std::string name =
        std::to_string(k) + "-" + path_text(fs::path(g.path).filename());
    jobs[k].copy = path_text(fs::path(dir) / name);
    if (!write_new_file(jobs[k].copy, jobs[k].old_content, err)) {
      err = "cannot write backup copy " + name + ": " + err;
      break;
    }
    manifest += format_manifest_line({name, g.path, g.hash, g.mtime});
  }
  if (k == jobs.size()) {
    std::string why;
    if (!write_new_file(fs::path(dir) / "manifest.tsv", manifest, why)) {
      err = "cannot write manifest.tsv: " + why;
    } else if (!sync_filesystem(dir, why)) {
      err = "cannot flush the backup to disk: " + why;
    } else {
      return true;
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  report.error = "nothing written: " + err;
  for (size_t i = 0; i < jobs.size(); ++i) {
    report.failures.push_back(
        {jobs[i].group->path,
         i == k ? err : "not written: the backup could not be completed"});
  }
  dir.clear();
  return false;
}

// Checks one selected group with a non-empty line map against its file and
// returns its rewrite job, or nothing when the group conflicts, fails (added
// to `report`) or changes nothing. `written` maps each file already taken
// (device and inode) to the path of the group that took it.
std::optional<Job> check_group(
    const FileGroup& g, const std::map<int32_t, const MatchItem*>& lines,
    int32_t count, const std::string& root,
    std::map<std::pair<uint64_t, uint64_t>, std::string>& written,
    ApplyReport& report) {
  // Undo reads the path back from an unescaped manifest line.
  if (!manifest_field_ok(g.path)) {
    report.failures.push_back(
        {g.path,
         "path holds a tab, line feed or carriage return; not applied"});
    return std::nullopt;
  }
  Job job{&g, "", {}, "", "", count, ""};
  std::string err;
  if (!real_path(g.path, job.real, err)) {
    report.conflicts.push_back(g.path);
    return std::nullopt;
  }
  if (!path_within(root, job.real)) {
    report.failures.push_back(
        {g.path, "it links to " + job.real + ", outside " + root +
                     "; not written"});
    return std::nullopt;
  }
  if (!read_regular(job.real, g.size, job.old_content, job.stamp, err) ||
      job.stamp.size != g.size || job.stamp.mtime != g.mtime ||
      sha256_hex(job.old_content) != g.hash) {
    report.conflicts.push_back(g.path);
    return std::nullopt;
  }
  const auto [first, fresh] =
      written.try_emplace({job.stamp.dev, job.stamp.ino}, g.path);
  if (!fresh) {
    report.failures.push_back({g.path, "same file as " + first->second});
    return std::nullopt;
  }
  job.new_content = rebuild(job.old_content, lines);
  if (job.new_content == job.old_content) {
    written.erase(first);
    return std::nullopt;
  }
  return job;
}

}  // namespace

ApplyReport apply_groups(const std::vector<FileGroup>& groups,
                         bool selected_only, const std::string& root,
                         const RewriteHook& before_rewrite) {
  ApplyReport report;
  if (groups.empty()) {
    report.error = "nothing selected to accept";
    return report;
  }
  std::string real_root, err;
  if (!real_path(root, real_root, err)) {
    report.error = "nothing written: " + root + ": " + err;
    return report;
  }

  std::vector<Job> jobs;
  std::map<std::pair<uint64_t, uint64_t>, std::string> written;
  for (const FileGroup& g : groups) {
    if (selected_only && !g.selected) continue;
    std::map<int32_t, const MatchItem*> lines;
    int32_t count = 0;
    for (const MatchItem& item : g.items) {
      if (selected_only && !item.selected) continue;
      lines[item.line] = &item;
      count += item.count;
    }
    if (lines.empty()) continue;
    if (std::optional<Job> job =
            check_group(g, lines, count, real_root, written, report)) {
      jobs.push_back(std::move(*job));
    }
  }

  if (jobs.empty()) {
    if (!report.failures.empty()) {
      report.error = files_failed(report.failures.size());
    } else {
      report.error = report.conflicts.empty() ? "nothing selected to accept"
                                              : "all selected files conflicted";
    }
    return report;
  }

  std::string dir;
  if (!make_backup(jobs, report, dir)) return report;
  report.backup_dir = dir;

  std::string lost;  // the file that could not be put back
  for (const Job& job : jobs) {
    const FileGroup& g = *job.group;
    if (!lost.empty()) {
      report.failures.push_back(
          {g.path, "not written: the apply stopped after " + lost +
                       " could not be put back"});
      continue;
    }
    if (before_rewrite) before_rewrite(g.path);
    switch (rewrite_in_place(job.real, job.stamp, job.new_content, job.copy,
                             err)) {
      case RewriteOutcome::kWritten:
        report.files += 1;
        report.replacements += job.count;
        break;
      case RewriteOutcome::kConflict:
        report.conflicts.push_back(g.path);
        break;
      case RewriteOutcome::kUnchanged:
        report.failures.push_back({g.path, "cannot write: " + err});
        break;
      case RewriteOutcome::kRestored:
        report.failures.push_back(
            {g.path, "cannot write: " + err + "; restored from the backup"});
        break;
      case RewriteOutcome::kLost:
        report.failures.push_back(
            {g.path, "cannot write: " + err + "; its copy is " + job.copy});
        lost = g.path;
        break;
    }
  }
  if (!report.failures.empty()) {
    report.error = files_failed(report.failures.size());
  } else if (report.files == 0) {
    report.error = "all selected files conflicted";
  }
  return report;
}

}  // namespace torvane
