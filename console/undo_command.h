// The console's undo: puts the files of one backup directory back.
#pragma once

#include <string>
#include <vector>

namespace torvane {

// Runs "undo [BACKUP_DIR]" (`args` starts at the command word); without
// BACKUP_DIR, the newest apply of the history not undone yet is undone. What the
// files hold now is first saved in a new backup directory in the current
// directory, so that the undo can itself be undone; then the backup is
// written back with the engine's checks (restore_backup_each). Prints
// "restored PATH" for each file written back and "undo: restored N
// file(s) from DIR" with, when some were saved, "; files as they were:
// SAVED" on standard output, and "refused: REASON" for each file left
// alone on standard error. Returns 0 when everything listed was restored,
// 1 when something was refused or failed (or nothing could be saved
// first, when nothing is written), 2 for a usage error.
int run_undo_command(const std::vector<std::string>& args);

}  // namespace torvane
