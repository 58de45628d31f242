#include "console/apply_plans.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "sys/backup_dir.h"
#include "sys/checked_io.h"
#include "sys/path_text.h"
#include "engine/edit/backup_root.h"
#include "engine/edit/guarded_rewrite.h"
#include "engine/edit/manifest.h"
#include "engine/match/printable.h"
#include "sys/real_path.h"

namespace torvane {

namespace {

constexpr const char kManifest[] = "manifest.txt";
// The engine's manifest, which undo reads.
constexpr const char kEngineManifest[] = "manifest.tsv";

// The longest file name, in bytes, that the usual filesystems accept.
constexpr size_t kMaxNameBytes = 255;

// The names of the copies in one backup directory.
class CopyNames {
 public:
  // The first name of NAME, NAME.1, NAME.2, ... not yet taken, which it
  // takes. When NAME is too long to take the suffix, the suffix takes the
  // place of its last bytes instead. The numbers tried for NAME go on from
  // where its last claim stopped, so many files of one name stay cheap.
  std::string claim(const std::string& name) {
    if (taken_.insert(name).second) return name;
    int& i = next_[name];
    for (;;) {
      const std::string suffix = "." + std::to_string(++i);
      std::string candidate =
          name.substr(0, kMaxNameBytes - suffix.size()) + suffix;
      if (taken_.insert(candidate).second) return candidate;
    }
  }

 private:
  std::unordered_set<std::string> taken_ = {
      kManifest, kEngineManifest, std::string(kBackupRootName)};
  std::unordered_map<std::string, int> next_;  // the last number tried
};

// The console's side of the guarded rewrite: copies named by the file's
// name, made as each file passes its check, "manifest.txt", and the words
// of its error lines.
class PlansRewrite : public RewriteCaller {
 public:
  PlansRewrite(const std::vector<Plan>& plans, std::filesystem::path dir,
               int manifest, const BackupRoot& root, ApplyPlansResult& res)
      : plans_(plans),
        dir_(std::move(dir)),
        manifest_(manifest),
        root_(root),
        res_(res) {}

  bool admit(size_t i) override {
    if (plans_[i].path.find('\n') == std::string::npos) return true;
    fail(i, "its name holds a line feed, which " + std::string(kManifest) +
                " cannot record");
    return false;
  }

  void refused(size_t i, RewriteRefusal why,
               const std::string& detail) override {
    switch (why) {
      case RewriteRefusal::kGone:
        fail(i, detail);
        break;
      case RewriteRefusal::kOutside:
        fail(i, "it links to " + detail + ", outside the root");
        break;
      case RewriteRefusal::kSameFile:
        fail(i, "same file as " + detail);
        break;
      case RewriteRefusal::kUnreadable:
        fail(i, "cannot read it for the backup copy (" + detail + ")");
        break;
      case RewriteRefusal::kChanged:
        fail(i, "it changed since it was planned");
        break;
    }
  }

  // Makes the copy at once, so that only one file's content is held.
  bool take(RewriteJob& job) override {
    const std::string name =
        path_text(std::filesystem::path(plans_[job.target].path).filename());
    const std::string copy_name = names_.claim(name);
    job.copy = path_text(dir_ / copy_name);
    std::string err;
    if (!write_new_file(job.copy, job.content, err)) {
      std::error_code ignored;
      std::filesystem::remove(text_path(job.copy), ignored);
      fail(job.target,
           "cannot make the backup copy " + job.copy + " (" + err + ")");
      return false;
    }
    job.content = std::string();
    copy_names_.push_back(copy_name);
    // A path that the engine's manifest cannot hold is left out of it:
    // undo cannot put that file back.
    const Plan& plan = plans_[job.target];
    if (manifest_field_ok(plan.path) && manifest_field_ok(copy_name))
      engine_manifest_ += format_manifest_line(
          {copy_name, plan.path, plan.hash, job.stamp.mtime});
    else
      res_.warnings.push_back(
          printable_name(plan.path) +
          ": its name holds a tab or carriage return, which manifest.tsv "
          "cannot record: undo will not put it back; its copy is " +
          printable_name(job.copy));
    return true;
  }

  // One write per manifest line, so that a line is on disk whole or not at
  // all; then the copies and the manifest are flushed.
  bool back_up(std::vector<RewriteJob>& jobs) override {
    bool written = true;
    std::string err;
    for (size_t k = 0; k < jobs.size(); ++k) {
      const Plan& plan = plans_[jobs[k].target];
      std::string line = plan.path + " " + std::to_string(plan.count);
      const std::string own =
          path_text(std::filesystem::path(plan.path).filename());
      if (copy_names_[k] != own) line += " -> " + copy_names_[k];
      line += "\n";
      if (!(written = write_all(manifest_, line, err))) break;
    }
    if (close(manifest_) != 0 && written) {
      written = false;
      err = std::strerror(errno);
    }
    std::string manifest_path = path_text(dir_ / kManifest);
    if (written) {
      manifest_path = path_text(dir_ / kEngineManifest);
      written = write_new_file(manifest_path, engine_manifest_, err);
    }
    if (written) {
      manifest_path = path_text(dir_ / kBackupRootName);
      written = write_backup_root(path_text(dir_), root_, err);
    }
    if (!written) {
      // What was written of it (up to a full disk) is no record to keep.
      std::error_code ec;
      std::filesystem::remove(text_path(manifest_path), ec);
      res_.errors.push_back("cannot write " + manifest_path + ": " + err +
                            "; nothing was changed");
      return false;
    }
    if (!sync_filesystem(dir_, err)) {
      res_.errors.push_back("cannot flush the backup in " + res_.backup_dir +
                            " to disk (" + err + "); nothing was changed");
      return false;
    }
    return true;
  }

  std::string_view new_content(const RewriteJob& job) override {
    return plans_[job.target].new_content;
  }

  void rewritten(const RewriteJob& job, RewriteOutcome outcome,
                 const std::string& err) override {
    const std::string shown = printable_name(plans_[job.target].path);
    switch (outcome) {
      case RewriteOutcome::kWritten:
        res_.files += 1;
        res_.replacements += plans_[job.target].count;
        break;
      case RewriteOutcome::kConflict:
        res_.errors.push_back(shown + ": changed since it was planned (" +
                              err + "); not changed");
        break;
      case RewriteOutcome::kUnchanged:
        res_.errors.push_back(shown + ": cannot write it (" + err +
                              "); not changed");
        break;
      case RewriteOutcome::kRestored:
        res_.errors.push_back(shown + ": cannot write it (" + err +
                              "); restored from " + job.copy);
        break;
      case RewriteOutcome::kLost:
        res_.errors.push_back(shown + ": cannot write it (" + err +
                              "); its old content is in " + job.copy);
        break;
    }
  }

  void stopped(const RewriteJob& job, const RewriteJob& lost) override {
    res_.errors.push_back(printable_name(plans_[job.target].path) +
                          ": not written: the run stopped after " +
                          printable_name(plans_[lost.target].path) +
                          " could not be put back");
  }

  void halted(const RewriteJob& job) override {
    res_.errors.push_back(printable_name(plans_[job.target].path) +
                          ": not written: stopped");
  }

 private:
  void fail(size_t i, const std::string& why) {
    res_.errors.push_back(printable_name(plans_[i].path) + ": " + why +
                          "; not changed");
  }

  const std::vector<Plan>& plans_;
  const std::filesystem::path dir_;
  const int manifest_;
  const BackupRoot& root_;
  ApplyPlansResult& res_;
  std::string engine_manifest_;  // its lines, one per copy so far
  CopyNames names_;
  std::vector<std::string> copy_names_;  // per job, in order
};

}  // namespace

ApplyPlansResult apply_plans(const std::vector<Plan>& plans,
                             const std::string& root,
                             const std::string& backup_parent,
                             const RewriteHook& before_rewrite) {
  ApplyPlansResult res;
  std::string err, real_root;
  if (!real_path(root, real_root, err)) {
    if (!plans.empty()) {
      res.errors.push_back(root + ": " + err + "; nothing was changed");
      return res;
    }
    real_root = root;
  }
  if (!make_backup_dir(backup_parent, res.backup_dir, err)) {
    res.errors.push_back(err + "; nothing was changed");
    return res;
  }
  const std::filesystem::path dir = res.backup_dir;
  const std::string manifest_path = path_text(dir / kManifest);
  int manifest = -1;
  if (!open_new_file(manifest_path, manifest, err)) {
    res.errors.push_back(manifest_path + ": " + err + "; nothing was changed");
    return res;
  }
  std::vector<RewriteTarget> targets;
  targets.reserve(plans.size());
  for (const Plan& p : plans) {
    targets.push_back({p.path, p.stamp.size, p.stamp.mtime, p.hash,
                       std::make_pair(p.stamp.dev, p.stamp.ino)});
  }
  const BackupRoot backup_root{root, real_root};
  PlansRewrite caller(plans, dir, manifest, backup_root, res);
  guarded_rewrite(targets, real_root, caller, before_rewrite);
  return res;
}

}  // namespace torvane
