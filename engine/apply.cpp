/*
 * Rewrites files in three passes: plan, back up, overwrite. The first re-reads each chosen file,
 * compares it with the scan's fingerprint and builds the new content in memory, setting aside
 * conflicts and paths the manifest cannot hold. The second saves the old bytes of the remaining
 * files, and nothing is overwritten unless it succeeds completely. The third writes file by file
 * and, where a failed write has already emptied one, puts the remembered bytes back.
 */
#include "engine/apply.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "engine/backup_dir.h"
#include "engine/checked_io.h"
#include "engine/file_time.h"
#include "engine/files.h"
#include "engine/manifest.h"
#include "engine/sha256.h"

namespace torvane {

namespace {

namespace fs = std::filesystem;

// One file to rewrite.
struct Job {
  // Points into the caller's vector, which must stay unchanged while jobs exist.
  const FileGroup* group;
  std::string old_content;  // the bytes the fingerprint was checked on
  std::string new_content;
  int32_t count = 0;  // applied matches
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
    // Content that ends in a line feed yields one last empty piece, so "a\n" keeps its single feed
    // and gains none.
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
bool make_backup(const std::vector<Job>& jobs, ApplyReport& report,
                 std::string& dir) {
  std::string err;
  dir = make_backup_dir(err);
  if (dir.empty()) {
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
    // The index keeps copies apart when files share a name: a/x.txt and b/x.txt become 0-x.txt and
    // 1-x.txt.
    std::string name =
        std::to_string(k) + "-" + fs::path(g.path).filename().string();
    if (!write_new_file(fs::path(dir) / name, jobs[k].old_content, err)) {
      err = "cannot write backup copy " + name + ": " + err;
      break;
    }
    manifest += format_manifest_line({name, g.path, g.hash, g.mtime});
  }
  if (k == jobs.size()) {
    std::string why;
    // The manifest is written only once all the copies it lists exist, and the flush covers both.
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
  // After a failed copy, k is the index of that job, and it alone gets the detailed reason: with
  // three jobs and k = 1, jobs 0 and 2 get the general text. When the manifest or the flush
  // failed, k is 3, so all get the general text and only report.error names the cause.
  for (size_t i = 0; i < jobs.size(); ++i) {
    report.failures.push_back(
        {jobs[i].group->path,
         i == k ? err : "not written: the backup could not be completed"});
  }
  dir.clear();
  return false;
}

}  // namespace

ApplyReport apply_groups(const std::vector<FileGroup>& groups,
                         bool selected_only) {
  ApplyReport report;
  if (groups.empty()) {
    report.error = "nothing selected to accept";
    return report;
  }

  std::vector<Job> jobs;
  std::string content;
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

    // Undo reads the path back from an unescaped manifest line.
    if (!manifest_field_ok(g.path)) {
      report.failures.push_back(
          {g.path,
           "path holds a tab, line feed or carriage return; not applied"});
      continue;
    }

    int64_t mtime = 0;
    std::string why;
    // The time is queried after the read, so a write during the read that moves it is noticed too.
    if (!read_file(g.path, content) || sha256_hex(content) != g.hash ||
        !file_mtime_ns(g.path, mtime, why) || mtime != g.mtime ||
        content.size() != g.size) {
      report.conflicts.push_back(g.path);
      continue;
    }
    std::string rebuilt = rebuild(content, lines);
    // Replacements that leave the bytes identical cause no backup, no write and no count.
    if (rebuilt == content) continue;
    jobs.push_back({&g, std::move(content), std::move(rebuilt), count});
  }

  if (jobs.empty()) {
    // Failures take precedence over conflicts in the message; the report still carries both lists.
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

  // A failure here neither stops the later files nor undoes the earlier ones.
  for (const Job& job : jobs) {
    const FileGroup& g = *job.group;
    std::string err;
    bool truncated = false;
    if (overwrite_file(g.path, job.new_content, false, err, &truncated)) {
      report.files += 1;
      report.replacements += job.count;
      continue;
    }
    std::string reason = "cannot write: " + err;
    // Without truncation the old content is still in place, so there is nothing to put back.
    if (truncated) {
      // Put the old bytes back, and its time, so the file is as it was.
      std::string again;
      bool dummy = false;
      if (overwrite_file(g.path, job.old_content, false, again, &dummy)) {
        // With the scanned time back, the file matches its fingerprint again; otherwise a second
        // apply of the same scan would report a conflict. A failure to set it does not change the
        // reported reason.
        set_file_mtime_ns(g.path, g.mtime, again);
        reason += "; restored from the backup";
      } else {
        reason += "; restoring it failed too (" + again +
                  "); its copy is in " + dir;
      }
    }
    report.failures.push_back({g.path, reason});
  }
  if (!report.failures.empty()) {
    report.error = files_failed(report.failures.size());
  }
  return report;
}

}  // namespace torvane
