/*
 * Turns the chosen matches of a scan into new file contents and has guarded_rewrite put them on
 * disk, with GroupsRewrite answering its callbacks. apply_groups builds two parallel vectors, the
 * selected groups and the rewrite targets, and one index names the same file in both. The
 * callbacks share the ApplyReport: they sort each file into written, conflicts or failures.
 * back_up sets the report's backup_dir only when the whole backup is on disk, and apply_groups
 * later takes an empty backup_dir to mean that the error is already settled.
 */
#include "engine/edit/apply.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "sys/backup_dir.h"
#include "sys/checked_io.h"
#include "engine/edit/backup_root.h"
#include "engine/edit/guarded_rewrite.h"
#include "engine/edit/manifest.h"
#include "sys/path_text.h"
#include "sys/real_path.h"

namespace torvane {

namespace {

namespace fs = std::filesystem;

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
      // The piece still holds its '\r', since only '\n' splits lines, and new_text took the place
      // of the whole piece.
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

// A selected group with its line map.
struct Selected {
  // `group` and the pointers in `lines` point into the vector given to apply_groups, which must
  // stay alive and unmodified for the whole rewrite.
  const FileGroup* group;
  std::map<int32_t, const MatchItem*> lines;
  int32_t count = 0;  // applied matches
};

// The apply's side of the guarded rewrite: "k-NAME" copies with their
// files' modes, "manifest.tsv" and "root.txt", and the report's words.
class GroupsRewrite : public RewriteCaller {
 public:
  // Keeps references, so all four arguments must outlive this object. `selected` must be complete
  // by now: new_contents_ gets one slot per group here and is never resized, which keeps the views
  // handed out by new_content valid.
  GroupsRewrite(const std::vector<Selected>& selected, const BackupRoot& root,
                const std::string& backup_parent, ApplyReport& report)
      : selected_(selected),
        root_(root),
        backup_parent_(backup_parent),
        report_(report),
        new_contents_(selected.size()) {}

  bool admit(size_t i) override {
    // Undo reads the path back from an unescaped manifest line.
    if (manifest_field_ok(path(i))) return true;
    fail(i, "path holds a tab, line feed or carriage return; not applied");
    return false;
  }

  void refused(size_t i, RewriteRefusal why,
               const std::string& detail) override {
    switch (why) {
      case RewriteRefusal::kOutside:
        fail(i, "it links to " + detail + ", outside " + root_.real +
                    "; not written");
        break;
      case RewriteRefusal::kSameFile:
        fail(i, "same file as " + detail);
        break;
      // These three count as conflicts, not failures: the file is no longer what the scan saw, or
      // can't be compared with it.
      case RewriteRefusal::kGone:
      case RewriteRefusal::kUnreadable:
      case RewriteRefusal::kChanged:
        report_.conflicts.push_back(path(i));
        break;
    }
  }

  bool take(RewriteJob& job) override {
    std::string built = rebuild(job.content, selected_[job.target].lines);
    // When the replacements give back the same bytes, the file is declined and its slot in
    // new_contents_ stays empty.
    if (built == job.content) return false;
    new_contents_[job.target] = std::move(built);
    return true;
  }

  bool back_up(std::vector<RewriteJob>& jobs) override;

  std::string_view new_content(const RewriteJob& job) override {
    return new_contents_[job.target];
  }

  void rewritten(const RewriteJob& job, RewriteOutcome outcome,
                 const std::string& err) override {
    switch (outcome) {
      case RewriteOutcome::kWritten:
        // Only this outcome raises the counts, so a file restored from its copy adds nothing to
        // `files` or `replacements`.
        report_.files += 1;
        report_.replacements += selected_[job.target].count;
        report_.written.push_back(path(job.target));
        break;
      case RewriteOutcome::kConflict:
        report_.conflicts.push_back(path(job.target));
        break;
      case RewriteOutcome::kUnchanged:
        fail(job.target, "cannot write: " + err);
        break;
      case RewriteOutcome::kRestored:
        fail(job.target,
             "cannot write: " + err + "; restored from the backup");
        break;
      case RewriteOutcome::kLost:
        fail(job.target, "cannot write: " + err + "; its copy is " + job.copy);
        break;
    }
  }

  void stopped(const RewriteJob& job, const RewriteJob& lost) override {
    fail(job.target, "not written: the apply stopped after " +
                         path(lost.target) + " could not be put back");
  }

  void halted(const RewriteJob& job) override {
    fail(job.target, "not written: stopped");
  }

 private:
  const std::string& path(size_t i) const { return selected_[i].group->path; }
  void fail(size_t i, const std::string& why) {
    report_.failures.push_back({path(i), why});
  }

  const std::vector<Selected>& selected_;
  const BackupRoot& root_;
  const std::string& backup_parent_;
  ApplyReport& report_;
  std::vector<std::string> new_contents_;  // per target, once taken
};

// Copies every job's checked content into a new backup directory, writes
// the manifest and flushes them to disk, all before any file is
// overwritten. On failure every job goes into the report's failures, the
// partial directory is removed and the report's error says why.
bool GroupsRewrite::back_up(std::vector<RewriteJob>& jobs) {
  // Without jobs no backup directory is made. Failures take precedence over conflicts in the
  // error: one failure and two conflicts read "1 file failed".
  if (jobs.empty()) {
    if (!report_.failures.empty()) {
      report_.error = files_failed(report_.failures.size());
    } else {
      report_.error = report_.conflicts.empty()
                          ? "nothing selected to accept"
                          : "all selected files conflicted";
    }
    return false;
  }
  std::string dir, err;
  if (!make_backup_dir(backup_parent_, dir, err)) {
    report_.error = "nothing written: " + err;
    for (const RewriteJob& job : jobs) {
      fail(job.target, "not backed up: " + err);
    }
    return false;
  }
  std::string manifest;
  // Declared outside the loop because its final value is used below: the index of the job whose
  // copy failed, or jobs.size() when all copies were written.
  size_t k = 0;
  for (; k < jobs.size(); ++k) {
    // The number keeps equal file names apart: "a/x.txt" and "b/x.txt" become "0-x.txt" and
    // "1-x.txt".
    const FileGroup& g = *selected_[jobs[k].target].group;
    std::string name =
        std::to_string(k) + "-" + path_text(fs::path(g.path).filename());
    jobs[k].copy = path_text(fs::path(dir) / name);
    if (!write_new_file(jobs[k].copy, jobs[k].content, err)) {
      err = "cannot write backup copy " + name + ": " + err;
      break;
    }
    // Undo gives a file it has to make again the mode its copy has.
    std::error_code ec;
    // Copying the mode is best effort: an error here is dropped and the backup goes on.
    const fs::perms mode = fs::status(text_path(jobs[k].real), ec).permissions();
    if (!ec) fs::permissions(text_path(jobs[k].copy), mode & fs::perms::all, ec);
    manifest += format_manifest_line({name, g.path, g.hash, g.mtime});
  }
  if (k == jobs.size()) {
    std::string why;
    if (!write_new_file(fs::path(dir) / "manifest.tsv", manifest, why)) {
      err = "cannot write manifest.tsv: " + why;
    } else if (!write_backup_root(dir, root_, why)) {
      err = "cannot write " + std::string(kBackupRootName) + ": " + why;
    } else if (!sync_filesystem(dir, why)) {
      err = "cannot flush the backup to disk: " + why;
    } else {
      report_.backup_dir = dir;
      return true;
    }
  }
  // A separate error code keeps a failed removal from throwing or from replacing the reason in
  // `err`.
  std::error_code ec;
  fs::remove_all(dir, ec);
  report_.error = "nothing written: " + err;
  for (size_t i = 0; i < jobs.size(); ++i) {
    // With three jobs and a failed copy of job 1, k is 1: that job gets the precise reason, jobs 0
    // and 2 the general one. If the manifest, root record or flush failed, k is 3 and every job
    // gets the general one.
    fail(jobs[i].target,
         i == k ? err : "not written: the backup could not be completed");
  }
  return false;
}

}  // namespace

ApplyReport apply_groups(const std::vector<FileGroup>& groups,
                         bool selected_only, const std::string& root,
                         const std::string& backup_parent,
                         const RewriteHook& before_rewrite,
                         const std::atomic<bool>* stop) {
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

  std::vector<Selected> selected;
  std::vector<RewriteTarget> targets;
  for (const FileGroup& g : groups) {
    if (selected_only && !g.selected) continue;
    Selected s{&g, {}, 0};
    for (const MatchItem& item : g.items) {
      if (selected_only && !item.selected) continue;
      s.lines[item.line] = &item;
      s.count += item.count;
    }
    // A group with no line to replace is left out before either push, which keeps both vectors in
    // step.
    if (s.lines.empty()) continue;
    selected.push_back(std::move(s));
    targets.push_back({g.path, g.size, g.mtime, g.hash, std::nullopt});
  }

  const BackupRoot backup_root{root, real_root};
  GroupsRewrite caller(selected, backup_root, backup_parent, report);
  guarded_rewrite(targets, real_root, caller, before_rewrite, stop);
  // Past this point the backup is complete. Failures outrank conflicts again, and conflicts alone
  // set an error only if no file was written: two written and one conflict leave `error`
  // untouched.
  if (report.backup_dir.empty()) return report;
  if (!report.failures.empty()) {
    report.error = files_failed(report.failures.size());
  } else if (report.files == 0) {
    report.error = "all selected files conflicted";
  }
  return report;
}

}  // namespace torvane
