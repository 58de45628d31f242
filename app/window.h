// The torvane window: every widget, the window state shared by the
// callbacks, the routing of X events to the widgets, the tab layout and the
// live scan. One object owns it all; main() runs it in the event loop of
// toolkit/event_loop.h, and tests drive it with real XEvent values and a
// clock of their own.
//
// Everything here runs on the main thread except the scan workers, which
// touch no widget: each gets copies of what it needs and hands the groups it
// finds and its result back through its channel (app/scan_workers.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/layout.h"
#include "app/scan_workers.h"
#include "app/schedule.h"
#include "app/start_options.h"
#include "draw/xlib.h"
#include "engine/edit/history.h"
#include "engine/match/opts.h"
#include "engine/records.h"
#include "toolkit/button.h"
#include "toolkit/check_button.h"
#include "toolkit/combo_box_text.h"
#include "toolkit/entry.h"
#include "toolkit/label.h"
#include "toolkit/min_size.h"
#include "toolkit/scrollbar.h"
#include "toolkit/shell.h"
#include "toolkit/style_manager.h"
#include "toolkit/text_view.h"

namespace torvane {

// Creates the top-level window at (win_x, win_y) of win_w x win_h, named
// "Torvane - find / replace / regex", of class "torvane"/"Torvane", on a
// white background, no smaller than torvane_min_size(), and maps it (see
// open_shell_window). Returns false with `err` set when the window cannot
// be created.
bool open_main_window(Display* display, const StartOptions& start,
                      ShellWindow& out, std::string& err);

// Whether, in every tab, the layout of a w x h window has no two widgets
// overlapping, leaving the window or crushed below 16 pixels a side (the
// panes and the list area, which hold widgets, left out), a preview, and in
// the list tabs room for a row.
bool torvane_layout_fits(int w, int h);

// The smallest window size where torvane_layout_fits holds, searched with
// compute_layout (see smallest_size).
WindowSize torvane_min_size();

// The widgets of one list row.
struct RowWidgets {
  GtkButton expand_button;
  GtkCheckButton select_check;
  GtkLabel row_label;
};

constexpr int kListRows = 48;
// Height of one list row in pixels.
constexpr int kRowHeight = 24;

// One row of the file and match list, in display order.
struct RowMap {
  int kind = 0;         // 0: a file row, 1: a match row
  int group_index = 0;  // into groups
  int item_index = -1;  // into that group's items; -1 on a file row
};

class TorvaneWindow : public Shell<TorvaneWindow> {
 public:
  // Builds every widget in order on the window, registers the "default"
  // style, fills in the start values (and the demonstration set-up when
  // `start.demo`), lays out the current tab, writes the introduction and,
  // when Find is not empty, starts a scan. Nothing is drawn yet.
  TorvaneWindow(const ShellWindow& shell, const StartOptions& start);
  // stop_work(). The display stays open.
  ~TorvaneWindow();

  // Tells the background work to stop and waits for it at most
  // kStopWaitMs; returns false when some is still running then (it is
  // left to the process's exit).
  bool stop_work();
  static constexpr int kStopWaitMs = 150;
  TorvaneWindow(const TorvaneWindow&) = delete;
  TorvaneWindow& operator=(const TorvaneWindow&) = delete;

  // --- The event loop's side (see run_event_loop) ---------------------
  // route() and redraw() are the shell's (toolkit/shell.h); the panes are
  // painted behind the widgets.

  // The steps after the events of one pass, with the steady clock's
  // milliseconds: the signature check and debounce, the deadline, the
  // progress line and the collection of a worker's result.
  void after_events(int64_t now_ms);

  // Calls f(name, widget) for every widget, in reading order: the one list
  // that gives the drawing, the press order and the focus order.
  template <typename F>
  void for_each_widget(F&& f) {
    f("title", title_label);
    f("gpu", gpu_check);
    f("live", live_check);
    f("cancel", cancel_button);
    f("desc", desc_label);
    f("path_label", path_label);
    f("path", path_entry);
    f("recursive", recursive_check);
    f("hidden", hidden_check);
    f("lang_label", lang_label);
    f("lang", lang_combo);
    f("construct_label", construct_label);
    f("construct", construct_combo);
    f("use_construct", use_construct_button);
    for (GtkButton& b : tab_buttons) f("tab", b);
    f("find_label", find_pane_label);
    f("find_rx", find_rx_check);
    f("find", find_entry);
    f("match_case", match_case_check);
    f("whole_word", whole_word_check);
    f("find_now", find_now_button);
    f("repl_label", repl_pane_label);
    f("repl_rx", repl_rx_check);
    f("repl", repl_entry);
    f("preview_now", preview_now_button);
    f("accept_sel", accept_selected_button);
    f("accept", accept_button);
    for (GtkButton& b : tool_buttons) f("tool", b);
    f("list_label", list_label);
    f("up", up_button);
    f("down", down_button);
    f("list_bar", list_bar);
    for (RowWidgets& r : row_widgets) {
      f("row_expand", r.expand_button);
      f("row_check", r.select_check);
      f("row_label", r.row_label);
    }
    f("preview_label", preview_label);
    f("preview", preview_view);
    f("status", status_label);
  }

  // --- Tabs and layout ---------------------------------------------------

  // Recomputes the layout for width, height and tab and applies every
  // rectangle, visibility and text that depends on them.
  void relayout();
  // Tab button n: nothing for the current tab; else relayout and,
  // when Find is not empty, a scan.
  void switch_tab(Tab n);

  // --- The live scan -------------------------------------------------------

  // tab|path|find|replace|language|f1..f7 from the widgets.
  std::string query_signature() const;
  // Starts a worker for the current widget values; a running one is told
  // to stop and its result will be dropped, without waiting for it.
  void start_scan();
  // Cancel button: the running scan's result will be discarded.
  void cancel_scan();
  // Clear tool button: discards the running scan and empties the results.
  void clear_results();

  // --- Filled in by the views, controls and accept (later work) ---------

  // Rebuilds `rows` from `groups`, clamps `scroll` and lays out the list
  // rows that fit (tabs 3 and 5 only, at most the 48 row widgets), then
  // render_views.
  void rebuild_rows();
  // Writes the preview header, the listing (matching lines in tabs 1 and
  // 4, a diff in the others; at most 200000 bytes) and the list summary.
  void render_views();
  // Scrolls the preview so that row r's change (a file row: its first
  // change shown) is on its top row; nothing when the preview lacks it.
  void show_row_change(int row);
  // Refills construct_combo for the active language.
  void refresh_constructs();
  // Find = the active construct of the language's presets, ".*" on and a
  // scan at once; nothing when the name is not among the presets.
  void use_construct();
  // Tab 1, Find = `pattern` as a regex, redact_next = `redact`, a scan.
  void preset_scan(const std::string& pattern, bool redact);
  // Find = every byte of it escaped with ".*" between, a scan, then Match
  // case off (a second, case-blind scan follows as an edit).
  void fuzzy_scan();
  // Counts the files and lines under the path per language into the
  // preview; the results are emptied.
  void show_statistics();
  // Applies the groups on screen (all, or only what is checked), after a
  // backup, when the preview is current; otherwise rescans. Then rescans.
  void accept(bool selected_only);
  // Undoes the newest accept in `undo_steps`: saves the files as they are
  // now, then puts back that accept's backup. A file changed since the
  // accept is kept, and the Undo button asks for a second click, which
  // overwrites it; the accept is done with once nothing was kept.
  void undo();
  // Undo's second click is no longer awaited.
  void forget_undo_confirm();
  // Whether the groups on screen are what a scan of the fields as they
  // are now would give: a replace tab, no scan running or due, and the
  // signature the shown result was scanned with equal to the current one.
  bool preview_is_current() const;
  // The list's up (-1) and down (+1) buttons: 5 rows a step.
  void scroll_list(int direction);
  // Row r's expand button (file rows) and check box (both kinds).
  void expand_row(int row);
  void select_row(int row);

  SStyle_Manager manager;

  // --- Widgets, in creation order --------------------------------------

  GtkLabel title_label;
  GtkLabel desc_label;
  GtkCheckButton live_check;
  GtkCheckButton gpu_check;
  GtkButton cancel_button;
  GtkLabel path_label;
  GtkEntry path_entry;
  GtkCheckButton recursive_check;
  GtkCheckButton hidden_check;
  GtkLabel lang_label;
  GtkLabel construct_label;
  GtkComboBoxText lang_combo;
  GtkComboBoxText construct_combo;
  GtkButton use_construct_button;
  std::vector<GtkButton> tab_buttons;  // 5
  GtkLabel find_pane_label;
  GtkLabel repl_pane_label;
  GtkCheckButton find_rx_check;
  GtkCheckButton repl_rx_check;
  GtkEntry find_entry;
  GtkEntry repl_entry;
  GtkCheckButton match_case_check;
  GtkCheckButton whole_word_check;
  GtkButton find_now_button;
  GtkButton preview_now_button;
  GtkButton accept_selected_button;
  GtkButton accept_button;
  std::vector<GtkButton> tool_buttons;  // 7
  GtkLabel list_label;
  GtkLabel preview_label;
  GtkButton up_button;
  GtkButton down_button;
  GtkScrollbar list_bar;  // at the list's right edge
  GtkTextView preview_view;
  GtkLabel status_label;
  std::vector<RowWidgets> row_widgets;  // kListRows

  // --- Window state ------------------------------------------------------

  Tab tab;
  Layout layout;
  Debounce debounce;  // last_sig, deadline_ms, debounce_ms
  std::atomic<int64_t> scan_gen{0};
  int32_t shown_done = -1;  // the progress count last shown
  bool scanning = false;
  // An accept or an undo runs on the current worker. Meanwhile the write
  // buttons and Path are insensitive, and a scan asked for waits: the
  // write ends with a scan of the fields as they are then.
  bool writing = false;
  // The archives the running accept rebuilds ("" for plain files), for
  // its progress line.
  std::vector<std::string> write_archives;
  ScanWorkers workers;
  // The scan generation whose streamed groups `groups` holds, -1 when it
  // holds a whole result (or nothing).
  int64_t streaming_gen = -1;
  std::vector<FileGroup> groups;
  std::string scan_sig;   // the signature the running (last started) scan uses
  std::string scan_path;  // ... and its Path and tab
  Tab scan_tab = Tab::kFind;
  std::string shown_sig;  // the signature `groups` were scanned with
  bool shown_capped = false;  // the item cap cut that scan short
  // A status line that the progress lines of the scan of generation
  // kept_status_gen leave alone, so the user gets to read it: the stale
  // notice of a refused accept, and the report of an accept or undo, which
  // also stays when that scan's result is installed (kept_past_result).
  std::string kept_status;
  int64_t kept_status_gen = -1;
  bool kept_past_result = false;
  std::vector<RowMap> rows;
  // Where each group's items start in the preview's text, -1 for an item
  // the preview does not show (filled by render_views).
  std::vector<std::vector<int>> preview_at;
  int focused_row = -1;  // the row whose check box had the focus last
  int scroll = 0;
  bool redact = false;
  bool redact_next = false;
  bool demo_deselect = false;
  // The accepts Undo takes back, newest last: those of torvane on the
  // start Path that the history holds as not undone, then this window's.
  std::vector<HistoryRecord> undo_steps;
  // The backup whose changed files the next Undo click overwrites; empty
  // when no second click is awaited.
  std::string undo_confirm;
  // The report of the last accept or undo, which the preview shows above
  // the listing until a result other than that of the rescan of generation
  // report_gen is installed.
  std::string report;
  int64_t report_gen = -1;

 private:
  friend class Shell<TorvaneWindow>;
  // What the shell calls (toolkit/shell.h).
  void resized();
  void draw_backdrop();
  bool take_press(int x, int y, int button);
  bool take_shortcut(const KeyInput& key);
  // Ctrl+C on a focused list row: its path:line to the clipboard (a file
  // row's line is that of its first match).
  bool take_key(const KeyInput& key);
  // A refused paste's reason, on the status line.
  void show_notice(const std::string& text);
  // Ctrl+F, Ctrl+H, Ctrl+L: `field` alone has the focus, all selected.
  void focus_field(GtkEntry& field);

  void start_values(const StartOptions& start);
  // Tells the running worker, if any, to stop, and makes its result stale.
  void discard_scan();
  // Runs `work` on a worker: the write buttons and Path go insensitive and
  // the status line reads `status` until its progress comes in.
  void start_write(std::function<WriteOutcome(WorkerChannel&)> work,
                   const std::string& status);
  // The running write's progress line and, once it has ended, its outcome.
  void follow_write(WorkerChannel& ch);
  void set_write_widgets_sensitive(bool sensitive);
  // Shows the groups the current scan has found so far, after those it
  // showed before.
  void show_streamed(std::vector<FileGroup> found);
  // After a start_scan: the status line is `text`, cut to its width, while
  // that scan runs and, with `past_result`, when its result is installed.
  void keep_status_through_rescan(const std::string& text, bool past_result);
  // Fills undo_steps from the history: the accepts of torvane on Path
  // that are not undone, oldest first. An unreadable history gives none.
  void load_undo_steps();
  // Drops the steps that the history holds as undone since (by the
  // console, say).
  void drop_undone_steps();
  // The preview shows `text` as the report, with a rescan announced below.
  void show_report(const std::string& text);
  // The search options the check buttons and the language box give.
  Opts scan_opts() const;
};

}  // namespace torvane
