/*
 * Removes backup directories older than a given number of days in two passes: the first only
 * collects them, so the directory is not changed while it is being iterated, and the second
 * deletes them in name order. A failure on one entry is noted and the others still go ahead.
 */
#include "engine/edit/prune.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "sys/backup_dir.h"
#include "sys/file_time.h"
#include "sys/path_text.h"

namespace torvane {

namespace fs = std::filesystem;

PruneOutcome prune_backups(const std::string& backups, int64_t days,
                           int64_t now) {
  constexpr int64_t kDayNs = 86400LL * 1000000000LL;
  // Capping the days keeps the product from overflowing. With now at day 20000 the cap is 20001,
  // which puts the limit one day before the epoch.
  const int64_t limit = now - std::min(days, now / kDayNs + 1) * kDayNs;
  PruneOutcome out;
  std::vector<fs::path> old;
  std::error_code ec;
  for (fs::directory_iterator it(text_path(backups), ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path& p = it->path();
    if (!path_text(p.filename()).starts_with(kBackupDirPrefix)) continue;
    std::error_code sec;
    if (!fs::is_directory(fs::symlink_status(p, sec))) continue;
    int64_t mtime = 0;
    std::string why;
    if (!file_mtime_ns(p, mtime, why)) {
      out.problems.push_back(path_text(p) + ": " + why);
      continue;
    }
    if (mtime < limit) old.push_back(p);
  }
  if (ec) out.problems.push_back(backups + ": " + ec.message());
  std::sort(old.begin(), old.end());
  for (const fs::path& p : old) {
    // remove_all takes a link inside as the link, never what it leads to.
    fs::remove_all(p, ec);
    if (ec)
      out.problems.push_back(path_text(p) + ": " + ec.message());
    else
      out.removed.push_back(path_text(p));
  }
  return out;
}

}  // namespace torvane
