#include "console/apply_plans.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "sys/backup_dir.h"
#include "sys/checked_io.h"
#include "sys/path_text.h"
#include "engine/match/printable.h"
#include "sys/real_path.h"

namespace torvane {

namespace {

constexpr const char kManifest[] = "manifest.txt";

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
  std::unordered_set<std::string> taken_ = {kManifest};
  std::unordered_map<std::string, int> next_;  // the last number tried
};

// A planned file whose copy is in the backup directory.
struct Copied {
  const Plan* plan;
  std::string real;       // its real path, through which it is written
  std::string copy;       // the copy's path
  std::string copy_name;  // the copy's name in the backup directory
};

// Checks `plan` against its file and copies it into `dir`. Returns false,
// with the message in `res.errors`, for a file that must not be written.
// `seen` maps each file already copied (device and inode) to its path.
bool copy_one(const Plan& plan, const std::string& real_root,
              const std::filesystem::path& dir, CopyNames& names,
              std::map<std::pair<uint64_t, uint64_t>, std::string>& seen,
              std::vector<Copied>& copied, ApplyPlansResult& res) {
  auto fail = [&](const std::string& why) {
    res.errors.push_back(printable_name(plan.path) + ": " + why +
                         "; not changed");
    return false;
  };
  if (plan.path.find('\n') != std::string::npos) {
    return fail("its name holds a line feed, which " + std::string(kManifest) +
                " cannot record");
  }
  std::string real, err;
  if (!real_path(plan.path, real, err)) return fail(err);
  if (!path_within(real_root, real)) {
    return fail("it links to " + real + ", outside the root");
  }
  const auto [first, fresh] =
      seen.try_emplace({plan.stamp.dev, plan.stamp.ino}, plan.path);
  if (!fresh) return fail("same file as " + first->second);
  std::string content;
  FileStamp now;
  if (!read_regular(real, plan.stamp.size, content, now, err)) {
    return fail("cannot read it for the backup copy (" + err + ")");
  }
  if (now != plan.stamp) return fail("it changed since it was planned");
  const std::string name = path_text(std::filesystem::path(plan.path).filename());
  const std::string copy_name = names.claim(name);
  const std::string copy = path_text(dir / copy_name);
  if (!write_new_file(copy, content, err)) {
    std::error_code ignored;
    std::filesystem::remove(text_path(copy), ignored);
    return fail("cannot make the backup copy " + copy + " (" + err + ")");
  }
  copied.push_back({&plan, std::move(real), copy, copy_name});
  return true;
}

// The copy phase: the backup directory, a copy of every file that may be
// written and the manifest, all flushed to disk. Returns the files that may
// be written; none when the backup could not be completed.
std::vector<Copied> copy_phase(const std::vector<Plan>& plans,
                               const std::string& root,
                               ApplyPlansResult& res) {
  std::string err, real_root;
  if (!plans.empty() && !real_path(root, real_root, err)) {
    res.errors.push_back(root + ": " + err + "; nothing was changed");
    return {};
  }
  if (!make_backup_dir(res.backup_dir, err)) {
    res.errors.push_back(err + "; nothing was changed");
    return {};
  }
  const std::filesystem::path dir = res.backup_dir;
  const std::string manifest_path = path_text(dir / kManifest);
  int manifest = -1;
  if (!open_new_file(manifest_path, manifest, err)) {
    res.errors.push_back(manifest_path + ": " + err + "; nothing was changed");
    return {};
  }
  std::vector<Copied> copied;
  CopyNames names;
  std::map<std::pair<uint64_t, uint64_t>, std::string> seen;
  for (const Plan& plan : plans) {
    copy_one(plan, real_root, dir, names, seen, copied, res);
  }

  // One write per line, so that a line is on disk whole or not at all.
  bool written = true;
  for (const Copied& c : copied) {
    std::string line = c.plan->path + " " + std::to_string(c.plan->count);
    const std::string own =
        path_text(std::filesystem::path(c.plan->path).filename());
    if (c.copy_name != own) line += " -> " + c.copy_name;
    line += "\n";
    if (!(written = write_all(manifest, line, err))) break;
  }
  if (close(manifest) != 0 && written) {
    written = false;
    err = std::strerror(errno);
  }
  if (!written) {
    res.errors.push_back("cannot write " + manifest_path + ": " + err +
                         "; nothing was changed");
    return {};
  }
  if (!sync_filesystem(dir, err)) {
    res.errors.push_back("cannot flush the backup in " + res.backup_dir +
                         " to disk (" + err + "); nothing was changed");
    return {};
  }
  return copied;
}

// The write phase: each copied file gets its new content.
void write_phase(const std::vector<Copied>& copied,
                 const RewriteHook& before_rewrite, ApplyPlansResult& res) {
  std::string lost;  // the file that could not be put back
  for (const Copied& c : copied) {
    const Plan& plan = *c.plan;
    const std::string shown = printable_name(plan.path);
    if (!lost.empty()) {
      res.errors.push_back(shown + ": not written: the run stopped after " +
                           lost + " could not be put back");
      continue;
    }
    if (before_rewrite) before_rewrite(plan.path);
    std::string err;
    switch (rewrite_in_place(c.real, plan.stamp, plan.new_content, c.copy,
                             err)) {
      case RewriteOutcome::kWritten:
        break;
      case RewriteOutcome::kConflict:
        res.errors.push_back(shown + ": changed since it was planned (" + err +
                             "); not changed");
        break;
      case RewriteOutcome::kUnchanged:
        res.errors.push_back(shown + ": cannot write it (" + err +
                             "); not changed");
        break;
      case RewriteOutcome::kRestored:
        res.errors.push_back(shown + ": cannot write it (" + err +
                             "); restored from " + c.copy);
        break;
      case RewriteOutcome::kLost:
        res.errors.push_back(shown + ": cannot write it (" + err +
                             "); its old content is in " + c.copy);
        lost = shown;
        break;
    }
  }
}

}  // namespace

ApplyPlansResult apply_plans(const std::vector<Plan>& plans,
                             const std::string& root,
                             const RewriteHook& before_rewrite) {
  ApplyPlansResult res;
  write_phase(copy_phase(plans, root, res), before_rewrite, res);
  return res;
}

}  // namespace torvane
