// The one way the applies overwrite files: every planned file is checked
// against what its plan saw, every file that passed is backed up, and only
// then is each overwritten in place (rewrite_in_place), with no file
// written after one that could not be put back. The caller keeps its own
// backup layout, manifest and words (see RewriteCaller).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sys/checked_io.h"
#include "sys/file_stamp.h"
#include "engine/edit/rewrite_hook.h"

namespace torvane {

// What a plan saw of one file it would rewrite.
struct RewriteTarget {
  std::string path;  // as planned (UTF-8)
  uint64_t size = 0;
  int64_t mtime = 0;  // ns since the Unix epoch
  std::string hash;   // sha256_hex of the content
  // The file's device and inode, when the plan knows them: another file in
  // its place is then a change too.
  std::optional<std::pair<uint64_t, uint64_t>> id;
};

// Why a target was not taken.
enum class RewriteRefusal {
  kGone,        // its real path cannot be found; the detail says why
  kOutside,     // its real path, the detail, lies outside the root
  kUnreadable,  // it cannot be read whole; the detail says why
  kChanged,     // it is not the file, or not the content, the plan saw, or
                // it is no longer text (is_text)
  kSameFile,    // an earlier target, whose path is the detail, is this file
};

// A target that passed its check.
struct RewriteJob {
  size_t target = 0;    // its index in the targets
  std::string real;     // its real path, through which it is written
  FileStamp stamp;      // the file as its content was checked
  std::string content;  // the checked content; the caller may drop it once
                        // the copy is made
  std::string copy;     // the path of its backup copy, set by the caller
};

// The caller's side of guarded_rewrite: its words, the new contents and the
// backup with its manifest. Each call is made once per target or job, in
// target order.
class RewriteCaller {
 public:
  virtual ~RewriteCaller() = default;

  // Whether target `i` may be looked at; when not, the caller has said why.
  virtual bool admit(size_t i) = 0;
  // Target `i` was not taken, for `why` (see RewriteRefusal for `detail`).
  virtual void refused(size_t i, RewriteRefusal why,
                       const std::string& detail) = 0;
  // Takes a job that passed its check, or leaves it (nothing to change, or
  // its copy failed, said by the caller) by returning false.
  virtual bool take(RewriteJob& job) = 0;
  // Completes the backup of the jobs taken (every job's `copy` set, the
  // manifest and the copies on disk). Returns false when nothing may be
  // written; the caller has said why.
  virtual bool back_up(std::vector<RewriteJob>& jobs) = 0;
  // The content `job`'s file is to get.
  virtual std::string_view new_content(const RewriteJob& job) = 0;
  // What rewrite_in_place did with `job`; `err` is the reason for every
  // outcome but kWritten.
  virtual void rewritten(const RewriteJob& job, RewriteOutcome outcome,
                         const std::string& err) = 0;
  // `job` was not written, because `lost` could not be put back.
  virtual void stopped(const RewriteJob& job, const RewriteJob& lost) = 0;
  // `job` was not written, because the run was asked to stop before it.
  virtual void halted(const RewriteJob& job) = 0;
};

// Runs one guarded rewrite of `targets`, which were found under the root
// whose real path is `real_root`. Each target that `caller` admits is
// resolved to its real path, which must lie within `real_root`, and read
// whole without following a link (at most its planned size and
// kMaxFileSize); it is taken only when it is still text, its size,
// last-write time, device and inode (when known) and content digest are
// those its plan saw, and no earlier target was taken for the
// same file. Then `caller` backs up the jobs, and each is
// rewritten in place through its real path, `before_rewrite` (when set)
// being called with its planned path just before; after a job whose file
// could not be put back (kLost) no further job is written, nor once `stop`
// (when given) is set: the rewrite in progress is finished, the rest left.
void guarded_rewrite(const std::vector<RewriteTarget>& targets,
                     const std::string& real_root, RewriteCaller& caller,
                     const RewriteHook& before_rewrite,
                     const std::atomic<bool>* stop = nullptr);

}  // namespace torvane
