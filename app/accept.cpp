// Accepting the previewed replacements, and undoing the last accept.
#include <exception>
#include <functional>
#include <optional>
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
#include "sys/path_text.h"
#include "sys/state_dir.h"
#include "toolkit/widget.h"

namespace torvane {
namespace {

constexpr std::string_view kUndoCaption = "Undo";
constexpr std::string_view kRescanning = "Rescanning live preview...\n";
// The Undo button shows this while undo_confirm names a backup, which is when one more click
// overwrites files changed since the accept.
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
  // The general error comes first, then the first failure alone and a count of the others. With no
  // general error and three failures this gives "a.txt: reason +2 more"; accept_report lists them
  // all.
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
  // The cap matters only beside an ACCEPTED line. With nothing written there are no applied
  // matches to qualify.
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

// True only when the listed groups match what the fields ask for now: no scan or write is running,
// no delayed scan is pending (a negative deadline means none), and the signature of the shown
// result equals that of the fields. An empty shown_sig fails even if the fields' signature were
// empty too.
bool TorvaneWindow::preview_is_current() const {
  return has_replace_pane(tab) && !scanning && !writing &&
         debounce.deadline_ms < 0 && !shown_sig.empty() &&
         query_signature() == shown_sig;
}

// Starts writing the listed groups, or refuses and rescans when the list no longer matches the
// fields. The pending overwrite confirmation is dropped first, so even a refused accept makes the
// next Undo click start over.
void TorvaneWindow::accept(bool selected_only) {
  forget_undo_confirm();
  if (writing) return;
  if (!preview_is_current()) {
    // This scan covers the fields as they are; a pending one would only
    // repeat it.
    debounce.deadline_ms = -1;
    start_scan();
    // Must come after start_scan, because it ties the notice to the scan generation current at
    // that moment.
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
  // The files (or archives) the accept is to write, for its progress.
  std::set<std::string> names;
  // Counts groups, and in an archive scan each member is a group of its own. Two members of x.zip
  // give files = 2 but a single entry in names.
  int32_t files = 0;
  for (const FileGroup& g : groups) {
    if (selected_only && !g.selected) continue;
    ++files;
    if (archives) names.insert(g.archive);
  }
  // Left empty for plain files, which is how follow_write chooses between the "rewriting" and
  // "rebuilding" wording.
  write_archives.assign(names.begin(), names.end());
  // Everything the worker needs is captured by value. The fields and the list can change while it
  // runs, and it must write what was on screen at the click.
  start_write(
      [groups = groups, selected_only, archives, files,
       root = path_entry.text, backups,
       capped = shown_capped](WorkerChannel& ch) {
        ch.total = files;
        const ApplyReport applied =
            archives
                ? apply_archive_groups(groups, selected_only, root, backups,
                                       &ch.cancel, &ch.done, &ch.total)
                : apply_groups(
                      groups, selected_only, root, backups,
                      [&ch](const std::string&) { ch.done.fetch_add(1); },
                      &ch.cancel);
        WriteOutcome out;
        std::string m = accept_message(applied, capped);
        // An accept that wrote nothing keeps the undo of the one before.
        // The helper's backup learns here which tree undo may write in;
        // every backup learns what the accept left in its files, so that
        // undo can tell the files changed since.
        std::string err;
        // A step becomes undoable only once its backup holds these records. If one cannot be made,
        // the files stay written but out.applied stays empty, so follow_write adds no undo step
        // and the message says why.
        if (applied.files > 0 && !applied.backup_dir.empty()) {
          if ((archives &&
               !record_backup_root(applied.backup_dir, root, err)) ||
              !record_after_state(applied.backup_dir, err)) {
            m += "  |  no undo: cannot record the accept in its backup: " + err;
          } else {
            // Filled in before the history is written, so a history failure still leaves the
            // accept undoable in this window. The root is stored through recorded_path because
            // load_undo_steps compares it in that form.
            out.applied = HistoryRecord{now_ns(), "torvane", applied.files,
                                        applied.replacements,
                                        recorded_path(root),
                                        recorded_path(applied.backup_dir),
                                        false};
            if (!record_apply(*out.applied, err))
              m += "  |  not recorded in the history: " + err;
          }
        }
        out.message = m;
        out.report = accept_report(m, applied);
        return out;
      },
      archives ? "rebuilding..." : "rewriting...");
}

void TorvaneWindow::forget_undo_confirm() {
  if (undo_confirm.empty()) return;
  undo_confirm.clear();
  set_text(tool_buttons[6], std::string(kUndoCaption));
}

// Restores the newest accept still standing. A first click keeps files changed since that accept
// and asks for a second, which overwrites them.
void TorvaneWindow::undo() {
  if (writing) return;
  std::string confirmed;
  // Takes the confirmation and clears it in one step, so it serves this click only. The worker
  // sets a new one if files are kept again.
  std::swap(confirmed, undo_confirm);
  set_text(tool_buttons[6], std::string(kUndoCaption));
  // Runs before the newest step is picked, since the console may have undone it in the meantime.
  drop_undone_steps();
  if (undo_steps.empty()) {
    set_text(status_label, "nothing to undo");
    return;
  }
  write_archives.clear();
  // Overwriting needs a confirmation for this very backup. If the confirmed step was just dropped
  // as already undone, the next one has another directory and gets a first click of its own.
  start_write(
      [step = undo_steps.back(),
       overwrite = confirmed == undo_steps.back().backup_dir](WorkerChannel&) {
        WriteOutcome out;
        // What the files hold now is saved first: edits made since the
        // accept would be overwritten otherwise.
        std::string err, backups, saved;
        // A failure here returns before anything is restored, with step_done and confirm unset, so
        // the step remains to be tried again.
        if (!backup_home(backups, err) ||
            !back_up_before_restore(step.backup_dir, backups, saved, err)) {
          out.message = "Undo not done: cannot save the current files: " + err;
          out.report = out.message + "\n";
          return out;
        }
        const RestoreOutcome done =
            restore_backup_each(step.backup_dir, !overwrite);
        // step.time is in nanoseconds, so the division yields the whole seconds that
        // local_time_text is given.
        const std::string undone =
            "restored " + std::to_string(done.restored.size()) +
            " file(s) from " + step.backup_dir + ", the accept of " +
            local_time_text(step.time / 1000000000, "%H:%M:%S") + " (" +
            std::to_string(step.replacements) + " replacement(s))";
        std::string text;
        if (!done.changed.empty()) {
          // The accept stays the next to undo, and a second click
          // overwrites.
          out.confirm = step.backup_dir;
          text = "Undo: kept " + std::to_string(done.changed.size()) +
                 " file(s) changed since the accept (" + done.changed.front() +
                 ") - click Undo again to overwrite them; " + undone;
        } else {
          text = "Undo: " + undone;
        }
        if (!saved.empty()) text += "; files as they were: " + saved;
        if (!done.problems.empty()) text += "  " + done.problems.back();
        // Kept files alone hold the step back; problems do not. The history is marked only if at
        // least one file was restored.
        if (done.changed.empty()) {
          out.step_done = true;
          if (!done.restored.empty() &&
              !record_undo("torvane", step.backup_dir, err))
            text += "  not recorded in the history: " + err;
        }
        out.message = text;
        out.report = undo_report(text, step, done, saved);
        return out;
      },
      "undoing...");
}

// Common path of accept and undo: marks the window as writing, disables the widgets and runs
// `work` on a worker, whose outcome follow_write collects. Callers check `writing` first, so the
// two never overlap.
void TorvaneWindow::start_write(
    std::function<WriteOutcome(WorkerChannel&)> work,
    const std::string& status) {
  writing = true;
  // No real count is -1, so a new write that reaches the same count as the last one still gets its
  // progress line.
  shown_done = -1;
  set_write_widgets_sensitive(false);
  set_text(status_label, status);
  workers.start(scan_gen.load(), [work = std::move(work)](WorkerChannel& ch) {
    WriteOutcome out;
    // An outcome has to be published even when the work throws, because follow_write clears
    // `writing` and enables the buttons only on receiving one. The outcome is then still a default
    // one apart from its texts, so no undo step is added or removed.
    try {
      out = work(ch);
    } catch (const std::exception& e) {
      out.message = std::string("write failed: ") + e.what();
      out.report = out.message + "\n";
    }
    ch.publish(std::move(out));
  });
  dirty = true;
}

// Called while a write runs. Without an outcome it refreshes the progress line, and only when the
// count has moved; with one it ends the write, updates the undo list and rescans.
void TorvaneWindow::follow_write(WorkerChannel& ch) {
  std::optional<WriteOutcome> out = ch.take_written();
  if (!out) {
    const int32_t done = ch.done.load();
    if (done == shown_done || done == 0) return;
    shown_done = done;
    const std::string count =
        std::to_string(done) + "/" + std::to_string(ch.total.load());
    std::string line;
    if (write_archives.empty()) {
      line = "rewriting " + count + " files";
    } else {
      // The helper counts the archives it rebuilds; their names are known
      // only when it rebuilds them all.
      line = "rebuilding " +
             (write_archives.size() == 1 ? path_text(text_path(write_archives[0]).filename()) + " "
                                         : std::string("archive ")) +
             count;
    }
    if (!ch.cancel.load()) line += "... (Cancel stops after this one)";
    else line += "... stopping after this one";
    set_text(status_label, trunc_px(line, layout.status.w));
    dirty = true;
    return;
  }
  writing = false;
  set_write_widgets_sensitive(true);
  // The newest step is at the back, where undo looks for it. Accept and undo both return while
  // `writing` is set, so the step popped here is the one the worker restored.
  if (out->applied) undo_steps.push_back(*out->applied);
  if (out->step_done && !undo_steps.empty()) undo_steps.pop_back();
  if (!out->confirm.empty()) {
    undo_confirm = out->confirm;
    set_text(tool_buttons[6], std::string(kConfirmCaption));
  }
  show_report(out->report);
  // This rescan covers the fields as they are, edited meanwhile or not.
  debounce.deadline_ms = -1;
  start_scan();
  // Comes after start_scan so that message and report carry the new scan's generation. The true
  // lets the message stay once that scan's result is in.
  keep_status_through_rescan(out->message, true);
  report_gen = kept_status_gen;
  dirty = true;
}

// Covers both accept buttons, Undo and the Path field. Find and Replace stay editable during a
// write, so the rescan afterwards may search for something else.
void TorvaneWindow::set_write_widgets_sensitive(bool sensitive) {
  for (GtkButton* b : {&accept_button, &accept_selected_button, &tool_buttons[6]})
    b->sensitive = sensitive;
  path_entry.sensitive = sensitive;
}

// Appends the accepts not yet undone that this program made on the current Path, in the order the
// history gives them; undo then starts from the last. An unreadable history adds nothing.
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

// Matches steps by backup directory, which identifies an accept here. If the history cannot be
// read, the list stays as it is.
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

// `report` is stored without the rescanning line, so that line can give way to the new listing
// while the report stays above it.
void TorvaneWindow::show_report(const std::string& text) {
  report = text;
  preview_view.set_text(report + "\n" + std::string(kRescanning));
}

// Records the text with the current scan generation, so a caller that wants it to cover a new scan
// must start that scan first. The text is cut to the status width before it is stored.
void TorvaneWindow::keep_status_through_rescan(const std::string& text,
                                               bool past_result) {
  kept_status = trunc_px(text, layout.status.w);
  kept_status_gen = scan_gen.load();
  kept_past_result = past_result;
  set_text(status_label, kept_status);
}

}  // namespace torvane
