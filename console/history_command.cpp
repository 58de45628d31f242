/*
 * Lists the recorded applies, removes old backups and answers lookups about single backups. The
 * listing and the lookups read the records through one loader, which warns of damaged lines, and
 * walk them from the back because the newest stands last. Pruning works on the backup directory
 * instead and adds a record for each removal; those records later mark a backup as removed in the
 * listing and make the undo lookup pass over it.
 */
#include "console/history_command.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>

#include "console/output.h"
#include "engine/edit/history.h"
#include "engine/edit/prune.h"
#include "engine/match/printable.h"
#include "sys/backup_dir.h"
#include "sys/path_text.h"
#include "sys/state_dir.h"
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

constexpr char kHistoryUsage[] =
    "usage: torvane-console history [--prune DAYS]\n";

// history --prune DAYS: the backups of the state directory older than DAYS
// days removed, each named on standard output.
int prune(const std::string& days_text) {
  int64_t days = 0;
  const auto [end, ec] = std::from_chars(
      days_text.data(), days_text.data() + days_text.size(), days);
  // The number must take up the whole text: "30" passes, "30d" stops at the d, "+30" and an empty
  // text do not parse, and "-1" parses but is negative.
  if (days_text.empty() || ec != std::errc() ||
      end != days_text.data() + days_text.size() || days < 0) {
    print_stderr("history: --prune takes a whole number of days, not \"%s\"\n",
                 printable_name(days_text).c_str());
    return 2;
  }
  std::string backups, err;
  if (!backup_home(backups, err)) {
    print_stderr("history: %s\n", printable_name(err).c_str());
    return 1;
  }
  const PruneOutcome done = prune_backups(backups, days, now_ns());
  Output out(STDOUT_FILENO);
  for (const std::string& dir : done.removed) {
    out.append("removed " + printable_name(dir) + "\n");
    // The backup is already gone here, so a failed record is only a warning and leaves the exit
    // status as it is.
    if (!record_prune("torvane-console", dir, err))
      print_warning("not recorded in the history: " + err);
  }
  // Flushed before anything goes to standard error, so that on a shared terminal the "removed"
  // lines come ahead of the problems and the summary.
  if (int status = finish_stdout(out)) return status;
  for (const std::string& p : done.problems)
    print_stderr("history: cannot remove %s\n", printable_name(p).c_str());
  print_stderr("-- removed %zu backup(s) older than %lld day(s) from %s\n",
               done.removed.size(), static_cast<long long>(days),
               printable_name(backups).c_str());
  return done.problems.empty() ? 0 : 1;
}

}  // namespace

int run_history_command(const std::vector<std::string>& args) {
  if (args.size() == 3 && args[1] == "--prune") return prune(args[2]);
  if (args.size() > 1) {
    print_stderr("%s", kHistoryUsage);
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
    // The number counts from the newest apply, so an entry's number grows with each later apply.
    // Times are kept in nanoseconds, and the division drops the fraction: 1999999999 becomes
    // second 1.
    out.append(std::to_string(++n) + "  " +
               local_time_text(r.time / 1000000000, "%Y-%m-%d %H:%M:%S") +
               "  " + printable_name(r.program) + "  files " +
               std::to_string(r.files) + "  replacements " +
               std::to_string(r.replacements) + "  " + printable_name(r.root) +
               "  " + printable_name(r.backup_dir) +
               (r.undone ? "  [undone]" : "") +
               (r.pruned != 0 ? "  [backup removed]" : "") + "\n");
  }
  return finish_stdout(out);
}

bool newest_not_undone(std::string& backup_dir, std::string& err) {
  std::vector<HistoryRecord> records;
  if (!load(records, err)) return false;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    // An undone apply has nothing left to put back, and a pruned one has no backup to do it from.
    // With A, B undone and C pruned, oldest first, the answer is A.
    if (it->undone || it->pruned != 0) continue;
    backup_dir = it->backup_dir;
    return true;
  }
  err = "nothing to undo in the history";
  return false;
}

bool removed_by_prune(const std::string& backup_dir, std::string& why) {
  std::error_code ec;
  // A manifest that is there settles the matter without reading the history. An error while
  // looking counts as no manifest, and the history decides.
  if (std::filesystem::exists(text_path(backup_dir) / "manifest.tsv", ec))
    return false;
  std::vector<HistoryRecord> records;
  std::string err;
  if (!load(records, err)) return false;
  // Records are compared with the path in its recorded form, while the message keeps the path as
  // the caller gave it.
  const std::string dir = recorded_path(backup_dir);
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (it->backup_dir != dir) continue;
    // Only the newest record of this directory counts: if that one is not pruned, older ones are
    // not asked.
    if (it->pruned == 0) return false;
    why = backup_dir + ": this backup was removed by history --prune on " +
          local_time_text(it->pruned / 1000000000, "%Y-%m-%d %H:%M:%S");
    return true;
  }
  return false;
}

}  // namespace torvane
