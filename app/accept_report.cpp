/*
 * Builds the multi-line texts shown in the preview after an accept or an undo. Each starts from
 * the caller's uncut headline and adds file lists, reasons and the backup directory. Both give the
 * same console command for going back: an accept names its own backup, an undo the one saved just
 * before it restored. Nothing here touches files or window state.
 */
#include "app/accept_report.h"

#include <vector>

#include "sys/backup_dir.h"
#include "sys/shell_word.h"

namespace torvane {
namespace {

// "TITLE: N file(s)" and each of `paths` on a line of its own, indented;
// nothing when there are none.
std::string file_list(const std::string& title,
                      const std::vector<std::string>& paths) {
  if (paths.empty()) return "";
  std::string s = title + ": " + std::to_string(paths.size()) + " file(s)\n";
  for (const std::string& p : paths) s += "  " + p + "\n";
  return s;
}

}  // namespace

std::string console_undo_command(const std::string& backup_dir) {
  return "torvane-console undo " + shell_word(backup_dir);
}

// Unlike the headline, which names only the first conflict and failure, this lists each one.
std::string accept_report(const std::string& headline, const ApplyReport& r) {
  std::string s = headline + "\n\n";
  s += file_list("Written", r.written);
  s += file_list("CONFLICT (changed on disk, skipped)", r.conflicts);
  if (!r.failures.empty()) {
    s += "Not written: " + std::to_string(r.failures.size()) + " file(s)\n";
    for (const ApplyFailure& f : r.failures)
      s += "  " + f.path + ": " + f.reason + "\n";
  }
  // Undo instructions need both a backup directory and a written file. A backup made for an accept
  // that then wrote nothing is not mentioned.
  if (r.backup_dir.empty() || r.files == 0) {
    s += "Nothing was written, so there is nothing new to undo.\n";
  } else {
    s += "Backup: " + r.backup_dir + "\n";
    s += "To undo: press Undo, or run " + console_undo_command(r.backup_dir) +
         "\n";
  }
  return s;
}

std::string undo_report(const std::string& headline, const HistoryRecord& step,
                        const RestoreOutcome& outcome,
                        const std::string& saved) {
  std::string s = headline + "\n\n";
  // The std::string is needed because the conditional yields a plain character pointer, and two of
  // those cannot be added.
  s += (outcome.changed.empty() ? "Undone" : "Partly undone") +
       std::string(": the accept of ") +
       local_time_text(step.time / 1000000000, "%Y-%m-%d %H:%M:%S") + " on " +
       step.root + " (" + std::to_string(step.replacements) +
       " replacement(s) in " + std::to_string(step.files) + " file(s))\n";
  s += "Backup: " + step.backup_dir + "\n";
  s += file_list("Restored", outcome.restored);
  s += file_list("Kept (changed since the accept)", outcome.changed);
  if (!outcome.changed.empty())
    s += "  Press Undo again to overwrite them; what they hold now is saved "
         "first.\n";
  if (!outcome.problems.empty()) {
    // Counts messages, not files, so no "file(s)" follows the number.
    s += "Not restored: " + std::to_string(outcome.problems.size()) + "\n";
    for (const std::string& p : outcome.problems) s += "  " + p + "\n";
  }
  if (!saved.empty()) {
    s += "Files as they were before this undo: " + saved + "\n";
    s += "To undo this undo: run " + console_undo_command(saved) + "\n";
  }
  return s;
}

}  // namespace torvane
