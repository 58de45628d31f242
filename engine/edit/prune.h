// Removing old backups: only the window's and the undos' own, in the state
// directory, never a backup anywhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvane {

// What prune_backups did.
struct PruneOutcome {
  std::vector<std::string> removed;   // directories removed, in name order
  std::vector<std::string> problems;  // "PATH: reason" for each left behind
};

// Removes the backup directories (named ".torvane-backup-...") of the
// directory `backups`, the state directory's (backup_home), whose
// last-write time lies more than `days` days before `now` (ns since the
// Unix epoch). Only real directories directly in `backups` are taken, never
// through a link; whatever else is there, and every backup elsewhere (the
// console's, those history.tsv names), is left alone.
PruneOutcome prune_backups(const std::string& backups, int64_t days,
                           int64_t now);

}  // namespace torvane
