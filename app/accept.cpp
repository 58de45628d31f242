// Accepting the previewed replacements, and undoing the last accept.
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/accept_report.h"
#include "app/window.h"
#include "archive/runner.h"
#include "engine/edit/after_state.h"
#include "engine/edit/apply.h"
#include "engine/edit/backup_root.h"
#include "engine/edit/history.h"
#include "engine/edit/restore.h"
#include "engine/edit/scan.h"
#include "engine/edit/undo_backup.h"
#include "sys/backup_dir.h"
#include "sys/state_dir.h"
#include "toolkit/widget.h"

namespace torvane {
namespace {

constexpr std::string_view kUndoCaption = "Undo";
constexpr std::string_view kRescanning = "Rescanning live preview...\n";
constexpr std::string_view kConfirmCaption = "Undo: overwrite?";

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
  forget_undo_confirm();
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
  const ApplyReport applied =
      archives ? apply_archive_groups(groups, selected_only, path_entry.text,
                                      backups)
               : apply_groups(groups, selected_only, path_entry.text, backups);
  std::string m = accept_message(applied, shown_capped);
  // An accept that wrote nothing keeps the undo of the one before. The
  // helper's backup learns here which tree undo may write in; every backup
  // learns what the accept left in its files, so that undo can tell the
  // files changed since.
  std::string err;
  if (applied.files > 0 && !applied.backup_dir.empty()) {
    if ((archives &&
         !record_backup_root(applied.backup_dir, path_entry.text, err)) ||
        !record_after_state(applied.backup_dir, err)) {
      m += "  |  no undo: cannot record the accept in its backup: " + err;
    } else {
      const HistoryRecord step{now_ns(), "torvane", applied.files,
                               applied.replacements,
                               recorded_path(path_entry.text),
                               recorded_path(applied.backup_dir), false};
      undo_steps.push_back(step);
      if (!record_apply(step, err))
        m += "  |  not recorded in the history: " + err;
    }
  }
  show_report(accept_report(m, applied));
  start_scan();
  keep_status_through_rescan(m, true);
  report_gen = kept_status_gen;
}

void TorvaneWindow::forget_undo_confirm() {
  if (undo_confirm.empty()) return;
  undo_confirm.clear();
  set_text(tool_buttons[6], std::string(kUndoCaption));
}

void TorvaneWindow::undo() {
  std::string confirmed;
  std::swap(confirmed, undo_confirm);
  set_text(tool_buttons[6], std::string(kUndoCaption));
  drop_undone_steps();
  if (undo_steps.empty()) {
    set_text(status_label, "nothing to undo");
    return;
  }
  const HistoryRecord step = undo_steps.back();
  // What the files hold now is saved first: edits made since the accept
  // would be overwritten otherwise.
  std::string err, backups, saved;
  if (!backup_home(backups, err) ||
      !back_up_before_restore(step.backup_dir, backups, saved, err)) {
    set_text(status_label,
             trunc_px("Undo not done: cannot save the current files: " + err,
                      layout.status.w));
    return;
  }
  const RestoreOutcome done =
      restore_backup_each(step.backup_dir, confirmed != step.backup_dir);
  const std::string undone =
      "restored " + std::to_string(done.restored.size()) + " file(s) from " +
      step.backup_dir + ", the accept of " +
      local_time_text(step.time / 1000000000, "%H:%M:%S") + " (" +
      std::to_string(step.replacements) + " replacement(s))";
  std::string text;
  if (!done.changed.empty()) {
    // The accept stays the next to undo, and a second click overwrites.
    undo_confirm = step.backup_dir;
    set_text(tool_buttons[6], std::string(kConfirmCaption));
    text = "Undo: kept " + std::to_string(done.changed.size()) +
           " file(s) changed since the accept (" + done.changed.front() +
           ") - click Undo again to overwrite them; " + undone;
  } else {
    text = "Undo: " + undone;
  }
  if (!saved.empty()) text += "; files as they were: " + saved;
  if (!done.problems.empty()) text += "  " + done.problems.back();
  if (done.changed.empty()) {
    undo_steps.pop_back();
    if (!done.restored.empty() && !record_undo("torvane", step.backup_dir, err))
      text += "  not recorded in the history: " + err;
  }
  show_report(undo_report(text, step, done, saved));
  start_scan();
  keep_status_through_rescan(text, true);
  report_gen = kept_status_gen;
}

void TorvaneWindow::load_undo_steps() {
  std::vector<HistoryRecord> records;
  int damaged = 0;
  std::string err;
  if (!read_history(records, damaged, err)) return;
  const std::string root = recorded_path(path_entry.text);
  for (HistoryRecord& r : records)
    if (!r.undone && r.program == "torvane" && r.root == root)
      undo_steps.push_back(std::move(r));
}

void TorvaneWindow::drop_undone_steps() {
  std::vector<HistoryRecord> records;
  int damaged = 0;
  std::string err;
  if (!read_history(records, damaged, err)) return;
  std::set<std::string> undone;
  for (const HistoryRecord& r : records)
    if (r.undone) undone.insert(r.backup_dir);
  std::erase_if(undo_steps, [&](const HistoryRecord& s) {
    return undone.count(s.backup_dir) > 0;
  });
}

void TorvaneWindow::show_report(const std::string& text) {
  report = text;
  preview_view.set_text(report + "\n" + std::string(kRescanning));
}

void TorvaneWindow::keep_status_through_rescan(const std::string& text,
                                               bool past_result) {
  kept_status = trunc_px(text, layout.status.w);
  kept_status_gen = scan_gen.load();
  kept_past_result = past_result;
  set_text(status_label, kept_status);
}

}  // namespace torvane
