// Accepting the previewed replacements, and undoing the last accept.
#include <string>

#include "app/window.h"
#include "archive/runner.h"
#include "engine/edit/apply.h"
#include "engine/edit/backup_root.h"
#include "engine/edit/history.h"
#include "engine/edit/restore.h"
#include "engine/edit/scan.h"
#include "engine/edit/undo_backup.h"
#include "sys/state_dir.h"
#include "toolkit/widget.h"

namespace torvane {
namespace {

constexpr const char* kStale =
    "preview is stale - rescanning live, ACCEPT again when preview settles";

// The accept's one-line outcome: the ACCEPTED line only when something was
// written, then every error, then, after a scan the item cap cut short,
// that only the listed matches were applied, then the conflicts.
std::string accept_message(const ApplyReport& r, bool capped) {
  std::string m;
  if (r.files > 0) {
    m = "ACCEPTED " + std::to_string(r.replacements) + " replacement(s) in " +
        std::to_string(r.files) + " file(s); backup " + r.backup_dir +
        " (Undo available)";
  }
  std::string errors = r.error;
  if (!r.failures.empty()) {
    const ApplyFailure& first = r.failures.front();
    if (!errors.empty()) errors += ": ";
    errors += first.path + ": " + first.reason;
    if (r.failures.size() > 1)
      errors += " +" + std::to_string(r.failures.size() - 1) + " more";
  }
  if (!errors.empty()) m += (m.empty() ? "" : "  |  ") + errors;
  if (m.empty()) m = "nothing written";
  if (capped && r.files > 0) {
    m += "  |  only the listed matches were applied: the scan stopped at " +
         std::to_string(kScanItemCap) + " matches";
  }
  if (!r.conflicts.empty()) {
    m += "  |  CONFLICT (changed on disk, skipped): " + r.conflicts.front();
    if (r.conflicts.size() > 1)
      m += " +" + std::to_string(r.conflicts.size() - 1) + " more";
  }
  return m;
}

}  // namespace

bool TorvaneWindow::preview_is_current() const {
  return has_replace_pane(tab) && !scanning && debounce.deadline_ms < 0 &&
         !shown_sig.empty() && query_signature() == shown_sig;
}

void TorvaneWindow::accept(bool selected_only) {
  if (!preview_is_current()) {
    // This scan covers the fields as they are; a pending one would only
    // repeat it.
    debounce.deadline_ms = -1;
    start_scan();
    keep_status_through_rescan(kStale, false);
    return;
  }
  const bool archives = tab == Tab::kArchiveReplace;
  std::string backups, why;
  if (!backup_home(backups, why)) {
    set_text(status_label,
             trunc_px("nothing written: " + why, layout.status.w));
    return;
  }
  const ApplyReport report =
      archives ? apply_archive_groups(groups, selected_only, path_entry.text,
                                      backups)
               : apply_groups(groups, selected_only, path_entry.text, backups);
  std::string m = accept_message(report, shown_capped);
  // An accept that wrote nothing keeps the undo of the one before. The
  // helper's backup learns here which tree undo may write in.
  std::string err;
  if (report.files > 0 && !report.backup_dir.empty()) {
    if (!archives || record_backup_root(report.backup_dir, path_entry.text, err)) {
      last_backup = report.backup_dir;
      if (!record_apply({0, "torvane", report.files, report.replacements,
                         path_entry.text, report.backup_dir, false},
                        err))
        m += "  |  not recorded in the history: " + err;
    } else
      m += "  |  no undo: cannot record the tree in the backup: " + err;
  }
  preview_view.set_text(m + "\n\nRescanning live preview...\n");
  start_scan();
  keep_status_through_rescan(m, true);
}

void TorvaneWindow::undo() {
  if (last_backup.empty()) {
    set_text(status_label, "nothing to undo");
    return;
  }
  // What the files hold now is saved first: edits made since the accept
  // would be overwritten otherwise.
  std::string err, backups;
  const std::string saved = backup_home(backups, err)
                                ? back_up_before_restore(last_backup, backups, err)
                                : std::string();
  if (!err.empty()) {
    set_text(status_label,
             trunc_px("Undo not done: cannot save the current files: " + err,
                      layout.status.w));
    return;
  }
  std::string message;
  const int32_t n = restore_backup(last_backup, message);
  if (n > 0 && !record_undo("torvane", last_backup, err))
    message += "  not recorded in the history: " + err;
  std::string text = "Undo: restored " + std::to_string(n) +
                     " file(s) from " + last_backup;
  if (!saved.empty()) text += "; files as they were: " + saved;
  if (!message.empty()) text += "  " + message;
  last_backup.clear();
  start_scan();
  keep_status_through_rescan(text, true);
}

void TorvaneWindow::keep_status_through_rescan(const std::string& text,
                                               bool past_result) {
  kept_status = trunc_px(text, layout.status.w);
  kept_status_gen = scan_gen.load();
  kept_past_result = past_result;
  set_text(status_label, kept_status);
}

}  // namespace torvane
