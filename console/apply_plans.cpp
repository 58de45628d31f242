#include "console/apply_plans.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "console/output.h"
#include "engine/backup_dir.h"
#include "engine/checked_io.h"

namespace torvane {

namespace {

constexpr const char kManifest[] = "manifest.txt";

// The longest file name, in bytes, that the usual filesystems accept.
constexpr size_t kMaxNameBytes = 255;

// The first name of NAME, NAME.1, NAME.2, ... not yet in `taken`, which
// it joins. When NAME is too long to take the suffix, the suffix takes the
// place of its last bytes instead.
std::string claim_name(const std::string& name, std::set<std::string>& taken) {
  std::string candidate = name;
  for (int i = 1; !taken.insert(candidate).second; ++i) {
    const std::string suffix = "." + std::to_string(i);
    candidate = name.substr(0, kMaxNameBytes - suffix.size()) + suffix;
  }
  return candidate;
}

}  // namespace

ApplyPlansResult apply_plans(const std::vector<Plan>& plans) {
  ApplyPlansResult res;
  std::string err;
  res.backup_dir = make_backup_dir(err);
  if (res.backup_dir.empty()) {
    res.errors.push_back(err + "; nothing was changed");
    return res;
  }
  const std::filesystem::path dir = res.backup_dir;
  const std::string manifest_path = (dir / kManifest).native();
  const int manifest_fd = open_new_file(manifest_path);
  if (manifest_fd < 0) {
    res.errors.push_back("cannot create " + manifest_path + ": " +
                         std::strerror(errno) + "; nothing was changed");
    return res;
  }
  // Every line goes to disk as it is added.
  Output manifest(manifest_fd, 0);
  std::set<std::string> taken = {kManifest};

  // First every copy, flushed to disk together; only then is any file
  // overwritten.
  struct Copied {
    const Plan* plan;
    std::string copy;  // its path
    bool renamed;      // not named by the file's own name
  };
  std::vector<Copied> copied;
  std::string content;
  for (const Plan& plan : plans) {
    if (!read_raw(plan.path, content, err)) {
      res.errors.push_back(plan.path +
                           ": cannot read it for the backup copy (" + err +
                           "); not changed");
      continue;
    }
    const std::string name =
        std::filesystem::path(plan.path).filename().native();
    const std::string copy_name = claim_name(name, taken);
    const std::string copy = (dir / copy_name).native();
    if (!write_new_file(copy, content, err)) {
      unlink(copy.c_str());
      res.errors.push_back(plan.path + ": cannot make the backup copy " + copy +
                           " (" + err + "); not changed");
      continue;
    }
    copied.push_back({&plan, copy, copy_name != name});
  }
  if (!sync_filesystem(dir, err)) {
    res.errors.push_back("cannot flush the backup copies in " + res.backup_dir +
                         " to disk (" + err + "); nothing was changed");
    copied.clear();
  }

  for (const Copied& c : copied) {
    const Plan& plan = *c.plan;
    bool truncated = false;
    const char* note = "";  // how the manifest line ends
    if (!overwrite_file(plan.path, plan.new_content, false, err, &truncated)) {
      std::string msg = plan.path + ": cannot write it (" + err + ")";
      note = " (not changed: write failed)";
      std::string restore_err;
      bool restore_truncated = false;
      if (!truncated) {
        msg += "; not changed";
      } else if (read_raw(c.copy, content, restore_err) &&
                 overwrite_file(plan.path, content, false, restore_err,
                                &restore_truncated)) {
        msg += "; restored from " + c.copy;
      } else {
        msg += "; restoring it failed too (" + restore_err +
               "), its old content is in " + c.copy;
        note = " (write failed, not restored: the copy holds the old content)";
      }
      res.errors.push_back(msg);
    }
    manifest.append(plan.path);
    manifest.append(" ");
    manifest.append_number(plan.count);
    if (c.renamed) {
      manifest.append(" -> ");
      manifest.append(std::filesystem::path(c.copy).filename().native());
    }
    manifest.append(note);
    manifest.append("\n");
  }
  if (!manifest.ok()) {
    res.errors.push_back("cannot write " + manifest_path + ": " +
                         manifest.error());
  }
  const bool synced = fsync(manifest_fd) == 0;
  const int sync_errno = errno;
  const bool closed = close(manifest_fd) == 0;
  if (manifest.ok() && (!synced || !closed)) {
    res.errors.push_back("cannot write " + manifest_path + ": " +
                         std::strerror(synced ? errno : sync_errno));
  }
  return res;
}

}  // namespace torvane
