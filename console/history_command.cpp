#include "console/history_command.h"

#include <unistd.h>

#include "console/output.h"
#include "engine/edit/history.h"
#include "engine/match/printable.h"
#include "sys/backup_dir.h"
#include "sys/std_write.h"

namespace torvane {

namespace {

// Reads the history, warning about its damaged lines.
bool load(std::vector<HistoryRecord>& records, std::string& err) {
  int damaged = 0;
  if (!read_history(records, damaged, err)) return false;
  if (damaged > 0)
    print_warning("history.tsv: " + std::to_string(damaged) +
                  " damaged line(s) skipped");
  return true;
}

}  // namespace

int run_history_command(const std::vector<std::string>& args) {
  if (args.size() > 1) {
    print_stderr("usage: torvane-console history\n");
    return 2;
  }
  std::vector<HistoryRecord> records;
  std::string err;
  if (!load(records, err)) {
    print_stderr("history: %s\n", printable_name(err).c_str());
    return 1;
  }
  Output out(STDOUT_FILENO);
  size_t n = 0;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const HistoryRecord& r = *it;
    out.append(std::to_string(++n) + "  " +
               local_time_text(r.time / 1000000000, "%Y-%m-%d %H:%M:%S") +
               "  " + printable_name(r.program) + "  files " +
               std::to_string(r.files) + "  replacements " +
               std::to_string(r.replacements) + "  " + printable_name(r.root) +
               "  " + printable_name(r.backup_dir) +
               (r.undone ? "  [undone]" : "") + "\n");
  }
  return finish_stdout(out);
}

bool newest_not_undone(std::string& backup_dir, std::string& err) {
  std::vector<HistoryRecord> records;
  if (!load(records, err)) return false;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (it->undone) continue;
    backup_dir = it->backup_dir;
    return true;
  }
  err = "nothing to undo in the history";
  return false;
}

}  // namespace torvane
