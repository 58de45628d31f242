/*
 * Overwrites planned files in three passes, so that a problem found early costs nothing on disk.
 * The first checks each target against its file and collects the jobs the caller takes, the second
 * has the caller back them all up, and the third rewrites them one by one. Refusals and outcomes
 * go to the caller, which alone decides on words and contents.
 */
#include "engine/edit/guarded_rewrite.h"

#include <algorithm>
#include <map>

#include "engine/walk/files.h"
#include "sys/real_path.h"
#include "sys/sha256.h"

namespace torvane {

namespace {

// Checks `t` against its file and fills `job`. Returns false with `why`
// and `detail` set when the file may not be rewritten.
bool check(const RewriteTarget& t, const std::string& real_root,
           RewriteJob& job, RewriteRefusal& why, std::string& detail) {
  // From here on the resolved path is used, for the read as well as for the later write.
  if (!real_path(t.path, job.real, detail)) {
    why = RewriteRefusal::kGone;
    return false;
  }
  if (!path_within(real_root, job.real)) {
    why = RewriteRefusal::kOutside;
    detail = job.real;
    return false;
  }
  if (!read_regular(job.real, std::min<uint64_t>(t.size, kMaxFileSize),
                    job.content, job.stamp, detail)) {
    why = RewriteRefusal::kUnreadable;
    return false;
  }
  const bool same =
      job.stamp.size == t.size && job.stamp.mtime == t.mtime &&
      (!t.id || *t.id == std::make_pair(job.stamp.dev, job.stamp.ino)) &&
      sha256_hex(job.content) == t.hash &&
      is_text(job.content);
  if (!same) {
    why = RewriteRefusal::kChanged;
    return false;
  }
  return true;
}

}  // namespace

void guarded_rewrite(const std::vector<RewriteTarget>& targets,
                     const std::string& real_root, RewriteCaller& caller,
                     const RewriteHook& before_rewrite,
                     const std::atomic<bool>* stop) {
  std::vector<RewriteJob> jobs;
  // Each file taken (device and inode), with the target that took it.
  std::map<std::pair<uint64_t, uint64_t>, size_t> taken;
  for (size_t i = 0; i < targets.size(); ++i) {
    if (!caller.admit(i)) continue;
    RewriteJob job;
    job.target = i;
    RewriteRefusal why;
    std::string detail;
    if (!check(targets[i], real_root, job, why, detail)) {
      caller.refused(i, why, detail);
      continue;
    }
    // Keyed by device and inode, so two hard links to one file are recognised although their real
    // paths differ.
    const auto [first, fresh] =
        taken.try_emplace({job.stamp.dev, job.stamp.ino}, i);
    if (!fresh) {
      caller.refused(i, RewriteRefusal::kSameFile,
                     targets[first->second].path);
      continue;
    }
    if (caller.take(job)) {
      jobs.push_back(std::move(job));
    } else {
      // Nothing will be written for this job, so a later target for the same file may still be
      // taken.
      taken.erase(first);
    }
  }
  if (!caller.back_up(jobs)) return;

  // Points into `jobs`, which no longer changes in this loop.
  const RewriteJob* lost = nullptr;
  for (const RewriteJob& job : jobs) {
    if (lost != nullptr) {
      caller.stopped(job, *lost);
      continue;
    }
    // Looked at after `lost`, so jobs behind a lost file are reported as stopped even when a halt
    // was also requested.
    if (stop != nullptr && stop->load()) {
      caller.halted(job);
      continue;
    }
    if (before_rewrite) before_rewrite(targets[job.target].path);
    std::string err;
    const RewriteOutcome outcome =
        rewrite_in_place(job.real, job.stamp, targets[job.target].hash,
                         caller.new_content(job), job.copy, err);
    caller.rewritten(job, outcome, err);
    if (outcome == RewriteOutcome::kLost) lost = &job;
  }
}

}  // namespace torvane
