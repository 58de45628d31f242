/*
 * Chooses a backup directory, saves the present files, restores the backup, records the undo and
 * reports. The steps that can refuse the whole undo come before restore_backup_each(), so their
 * "nothing restored" holds; after it, problems are reported file by file.
 */
#include "console/undo_command.h"

#include <unistd.h>

#include "console/history_command.h"
#include "console/output.h"
#include "engine/edit/history.h"
#include "engine/edit/restore.h"
#include "engine/edit/undo_backup.h"
#include "engine/match/printable.h"
#include "sys/std_write.h"

namespace torvane {

namespace {

constexpr char kUndoUsage[] = "usage: torvane-console undo [BACKUP_DIR]\n";

}  // namespace

int run_undo_command(const std::vector<std::string>& args) {
  std::vector<std::string> operands;
  bool switches = true;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (switches && a == "--") {
      switches = false;
    } else if (switches && a.size() > 1 && a[0] == '-') {
      print_stderr("unknown switch %s (try --help)\n", a.c_str());
      return 2;
    } else {
      operands.push_back(a);
    }
  }
  // An empty operand is a usage error, not a request for the newest backup.
  if (operands.size() > 1 || (operands.size() == 1 && operands[0].empty())) {
    print_stderr("%s", kUndoUsage);
    return 2;
  }
  std::string dir, err;
  if (!operands.empty()) {
    dir = operands[0];
  } else if (!newest_not_undone(dir, err)) {
    print_stderr("undo: %s\n", printable_name(err).c_str());
    return 1;
  }
  if (removed_by_prune(dir, err)) {
    print_stderr("undo: %s; nothing restored\n", printable_name(err).c_str());
    return 1;
  }
  std::string saved;
  if (!back_up_before_restore(dir, "", saved, err)) {
    print_stderr("refused: %s; nothing restored\n",
                 printable_name(err).c_str());
    return 1;
  }
  const RestoreOutcome outcome = restore_backup_each(dir);
  // A partly successful restore is recorded too. Failing to record it only warns, because the
  // files are already back.
  if (!outcome.restored.empty()) {
    std::string why;
    if (!record_undo("torvane-console", dir, why))
      print_warning("not recorded in the history: " + why);
  }
  Output out(STDOUT_FILENO);
  for (const std::string& path : outcome.restored)
    out.append("restored " + printable_name(path) + "\n");
  std::string summary = "undo: restored " +
                        std::to_string(outcome.restored.size()) +
                        " file(s) from " + printable_name(dir);
  if (!saved.empty()) summary += "; files as they were: " + printable_name(saved);
  out.append(summary + "\n");
  // When the output could not be written, its status is returned and the refusals are not printed.
  if (int status = finish_stdout(out)) return status;
  for (const std::string& p : outcome.problems)
    print_stderr("refused: %s\n", printable_name(p).c_str());
  return outcome.problems.empty() ? 0 : 1;
}

}  // namespace torvane
