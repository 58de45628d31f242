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
  int64_t gen = 0;
};

ScanResult run_scan(const ScanJob& job, const std::atomic<bool>& cancel,
                    std::atomic<int32_t>& done, std::atomic<int32_t>& total) {
  if (searches_archives(job.tab)) {
    return scan_archives(job.path, job.find, job.repl, job.opts,
                         job.replace_mode, job.dravex, &cancel, &done, &total);
  }
  return scan_groups(job.path, job.find, job.repl, job.opts, job.replace_mode,
                     &cancel, &done, &total);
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

  if (scanning && scan_done.load() != shown_done) {
    shown_done = scan_done.load();
    if (scan_gen.load() != kept_status_gen) {
      set_text(status_label, "scanning " + std::to_string(shown_done) + "/" +
                                 std::to_string(scan_total.load()) +
                                 " files... (Cancel stops)");
      dirty = true;
    }
  }

  std::optional<ScanResult> taken;
  int64_t gen = 0;
  {
    std::lock_guard<std::mutex> lock(result_mutex);
    if (result_slot) {
      taken = std::move(result_slot);
      result_slot.reset();
      gen = result_gen;
    }
  }
  if (!taken) return;
  scanning = false;
  if (worker.joinable()) worker.join();
  if (scan_is_stale(gen, scan_gen.load(), taken->cancelled)) {
    set_text(status_label, "stale scan discarded");
  } else {
    std::string status =
        taken->error.empty()
            ? summary(*taken, scan_path, searches_archives(scan_tab))
            : taken->error;
    // The report of an accept or undo outlasts the rescan that follows it.
    if (gen == kept_status_gen && kept_past_result && taken->error.empty())
      status = kept_status;
    if (taken->capped)
      status += "  |  showing the first " + std::to_string(kScanItemCap) +
                " matches; the scan stopped there";
    for (const std::string& w : taken->warnings) print_warning(w);
    // The report stays above the listing of its own rescan only.
    if (gen != report_gen) report.clear();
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
  if (worker.joinable()) {
    discard_scan();
    worker.join();
    // The slot now holds at most the old worker's result: it is stale, and
    // collecting it would join the new worker and freeze the window.
    std::lock_guard<std::mutex> lock(result_mutex);
    result_slot.reset();
  }
  ScanJob job;
  job.gen = ++scan_gen;
  scan_cancel = false;
  scan_done = 0;
  scan_total = 0;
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
  worker = std::thread([this, job = std::move(job)] {
    ScanResult result;
    try {
      result = run_scan(job, scan_cancel, scan_done, scan_total);
    } catch (const std::exception& e) {
      result = ScanResult{};
      result.error = e.what();
    } catch (...) {
      result = ScanResult{};
      result.error = "scan failed";
    }
    std::lock_guard<std::mutex> lock(result_mutex);
    result_slot = std::move(result);
    result_gen = job.gen;
  });
}

void TorvaneWindow::discard_scan() {
  scan_cancel = true;
  ++scan_gen;
}

void TorvaneWindow::cancel_scan() {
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
