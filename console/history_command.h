// The console's history: the applies of the suite's programs, newest first.
#pragma once

#include <string>
#include <vector>

namespace torvane {

// Runs "history" (`args` starts at the command word): prints one line per
// recorded apply, newest first, "N  YYYY-MM-DD HH:MM:SS  PROGRAM  files F
// replacements R  ROOT  BACKUP_DIR", ended by "  [undone]" once it was
// undone and by "  [backup removed]" once prune removed its backup.
// Damaged lines of the history are skipped with a warning. With "--prune
// DAYS" instead, removes the backups of the state directory (backup_home)
// older than DAYS days (prune_backups), printing "removed DIR" for each,
// recording each removal in the history, and a summary on standard error. Returns 0, 1 when the
// history cannot be read or a backup cannot be removed, 2 for a usage
// error.
int run_history_command(const std::vector<std::string>& args);

// The backup directory of the newest apply not undone yet whose backup
// prune left; false with `err` set when there is none or the history
// cannot be read.
bool newest_not_undone(std::string& backup_dir, std::string& err);

// True, with `why` saying when, when `backup_dir` holds no manifest.tsv and
// the history says prune removed it.
bool removed_by_prune(const std::string& backup_dir, std::string& why);

}  // namespace torvane
