// The live scan: the query signature, the steps after each pass of the
// event loop, and the one worker thread with its hand-over slot.
#include <exception>
#include <filesystem>
#include <string>
#include <utility>

#include "app/window.h"
#include "archive/runner.h"
#include "console/output.h"
#include "engine/edit/scan.h"
#include "engine/match/searcher.h"
#include "sys/path_text.h"
#include "toolkit/widget.h"

namespace torvane {
namespace {

// What one scan needs, copied from the widgets before the worker starts.
struct ScanJob {
  std::string path, find, repl;
  Opts opts;
  bool replace_mode = false;
  Tab tab = Tab::kFind;
  bool dravex = false;
  // The scan's number. It travels with the result, so the window can tell whether a newer scan or
  // a cancel has come since.
  int64_t gen = 0;
};

ScanResult run_scan(const ScanJob& job, WorkerChannel& ch) {
  if (searches_archives(job.tab)) {
    return scan_archives(job.path, job.find, job.repl, job.opts,
                         job.replace_mode, job.dravex, &ch.cancel, &ch.done,
                         &ch.total);
  }
  return scan_groups(job.path, job.find, job.repl, job.opts, job.replace_mode,
                     &ch.cancel, &ch.done, &ch.total,
                     [&ch](const FileGroup& g) { ch.hand_over(g); });
}

// The scan's summary, with what the counts alone would not explain: a
// Path that is not there, an archive tab that found no archive, lines the
// matcher passed over, and a scan the match cap cut short.
std::string summary(const ScanResult& r, const std::string& path,
                    bool archives) {
  std::error_code ec;
  if (!std::filesystem::exists(text_path(path), ec)) {
    return "no such file or directory";
  }
  if (archives && r.files_total == 0) return "no archives under " + path;
  long long matches = 0;
  for (const FileGroup& g : r.groups)
    for (const MatchItem& it : g.items) matches += it.count;
  std::string s = "live: " + std::to_string(matches) + " match(es) in " +
                  std::to_string(r.groups.size()) + " file(s), scanned " +
                  std::to_string(r.files_done) + "/" +
                  std::to_string(r.files_total) + " files";
  // The matcher's warnings for such lines end as limit_warning words them.
  const std::string limit = limit_warning("", 0).substr(2);
  long long skipped = 0;
  for (const std::string& w : r.warnings) skipped += w.ends_with(limit);
  if (skipped > 0) {
    s += "  |  " + std::to_string(skipped) + " lines skipped: pattern too complex";
  }
  return s;
}

std::string bit(bool b) { return b ? "1" : "0"; }

// Groups of a running scan past which the views stop growing.
constexpr size_t kStreamedShown = 2000;

}  // namespace

std::string TorvaneWindow::query_signature() const {
  return std::to_string(tab_number(tab)) + "|" + path_entry.text + "|" + find_entry.text +
         "|" + repl_entry.text + "|" +
         (lang_combo.active >= 0 ? lang_combo.text : "") + "|" +
         bit(find_rx_check.active) + bit(repl_rx_check.active) +
         bit(match_case_check.active) + bit(whole_word_check.active) +
         bit(recursive_check.active) + bit(hidden_check.active) +
         bit(gpu_check.active);
}

void TorvaneWindow::after_events(int64_t now_ms) {
  // A row whose check box took the focus brings its change into view.
  int focused = -1;
  for (int i = 0; i < kListRows && focused < 0; ++i) {
    if (row_widgets[static_cast<std::size_t>(i)].select_check.has_focus) focused = i;
  }
  if (focused != focused_row) {
    focused_row = focused;
    if (focused >= 0) {
      show_row_change(focused);
      dirty = true;
    }
  }
  switch (note_signature(debounce, query_signature(), live_check.active,
                         now_ms)) {
    case SigChange::kSame:
      break;
    case SigChange::kArmed:
      set_text(status_label, "typing... (live)");
      dirty = true;
      break;
    case SigChange::kLiveOff:
      set_text(status_label, "edited - press Find/Preview (Live off)");
      dirty = true;
      break;
  }
  if (take_due(debounce, now_ms) && live_check.active) start_scan();

  WorkerChannel* ch = workers.current();
  workers.reap();
  if (writing && ch != nullptr) {
    follow_write(*ch);
    return;
  }
  if (scanning && ch != nullptr && ch->done.load() != shown_done) {
    shown_done = ch->done.load();
    if (scan_gen.load() != kept_status_gen) {
      set_text(status_label, "scanning " + std::to_string(shown_done) + "/" +
                                 std::to_string(ch->total.load()) +
                                 " files... (Cancel stops)");
      dirty = true;
    }
  }
  if (!scanning || ch == nullptr) return;
  std::optional<ScanResult> taken = ch->take_result();
  if (!taken) {
    // The groups found so far, unless the scan was overtaken or cancelled.
    std::vector<FileGroup> found = ch->take_streamed();
    if (!found.empty() && !scan_is_stale(ch->gen, scan_gen.load(), false))
      show_streamed(std::move(found));
    return;
  }
  scanning = false;
  streaming_gen = -1;
  if (scan_is_stale(ch->gen, scan_gen.load(), taken->cancelled)) {
    set_text(status_label, "stale scan discarded");
  } else {
    std::string status =
        taken->error.empty()
            ? summary(*taken, scan_path, searches_archives(scan_tab))
            : taken->error;
    // The report of an accept or undo outlasts the rescan that follows it.
    if (ch->gen == kept_status_gen && kept_past_result && taken->error.empty())
      status = kept_status;
    if (taken->capped)
      status += "  |  showing the first " + std::to_string(kScanItemCap) +
                " matches; the scan stopped there";
    for (const std::string& w : taken->warnings) print_warning(w);
    // The report stays above the listing of its own rescan only.
    if (ch->gen != report_gen) report.clear();
    groups = std::move(taken->groups);
    shown_sig = scan_sig;
    shown_capped = taken->capped;
    scroll = 0;
    if (demo_deselect && !groups.empty() && !groups.back().items.empty()) {
      groups.back().items.back().selected = false;
      demo_deselect = false;
    }
    rebuild_rows();
    set_text(status_label, status);
  }
  dirty = true;
}

void TorvaneWindow::show_streamed(std::vector<FileGroup> found) {
  const int64_t gen = workers.current()->gen;
  if (streaming_gen != gen) {
    // The first groups of this scan take the place of the last result's,
    // which can no longer be accepted.
    streaming_gen = gen;
    groups.clear();
    shown_sig.clear();
    scroll = 0;
  }
  const bool shown_full = groups.size() >= kStreamedShown;
  for (FileGroup& g : found) groups.push_back(std::move(g));
  // Rebuilding the views costs a pass over every group: past the first
  // kStreamedShown, which fill the preview, the groups are only gathered
  // until the result replaces them.
  if (shown_full) return;
  rebuild_rows();
  dirty = true;
}

Opts TorvaneWindow::scan_opts() const {
  Opts o;
  o.find_regex = find_rx_check.active;
  o.replace_regex = repl_rx_check.active;
  o.case_sensitive = match_case_check.active;
  o.whole_word = whole_word_check.active;
  o.recursive = recursive_check.active;
  o.hidden = hidden_check.active;
  o.lang = lang_combo.active >= 0 ? lang_combo.text : "";
  return o;
}

void TorvaneWindow::start_scan() {
  // The write ends with a scan of the fields as they are then.
  if (writing) return;
  ScanJob job;
  // A running worker's result is stale from here on; it is not waited for.
  if (scanning) discard_scan();
  job.gen = ++scan_gen;
  scanning = true;
  redact = redact_next;
  job.path = path_entry.text;
  job.find = find_entry.text;
  job.repl = repl_entry.text;
  job.opts = scan_opts();
  job.dravex = gpu_check.active;
  job.replace_mode = has_replace_pane(tab);
  job.tab = tab;
  scan_path = job.path;
  scan_tab = tab;
  debounce.last_sig = query_signature();
  scan_sig = debounce.last_sig;
  set_text(status_label, "scanning...");
  workers.start(job.gen, [job = std::move(job)](WorkerChannel& ch) {
    ScanResult result;
    try {
      result = run_scan(job, ch);
    } catch (const std::exception& e) {
      result = ScanResult{};
      result.error = e.what();
    } catch (...) {
      result = ScanResult{};
      result.error = "scan failed";
    }
    ch.publish(std::move(result));
  });
}

void TorvaneWindow::discard_scan() {
  if (scanning) workers.current()->cancel = true;
  ++scan_gen;
}

void TorvaneWindow::cancel_scan() {
  if (writing) {
    // The file or archive being written is finished, the rest left.
    workers.current()->cancel = true;
    set_text(status_label, "stopping after the file being written...");
    return;
  }
  discard_scan();
  debounce.deadline_ms = -1;
  set_text(status_label, "cancelled");
}

void TorvaneWindow::clear_results() {
  discard_scan();
  groups.clear();
  shown_sig.clear();
  report.clear();
  rebuild_rows();
  preview_view.set_text("");
  set_text(status_label, "cleared");
}

}  // namespace torvane
