// The vantor-crateseek window: fields for an archive and a search, option
// boxes, four action buttons, a progress bar with a Cancel button, the
// core's output and a status line. An action runs the core beside the
// event loop: its output streams into the view with the matches marked,
// the bar shows how far it is, and Cancel or Esc stops it.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

#include "crateseek/core_args.h"
#include "crateseek/core_runner.h"
#include "crateseek/window_args.h"
#include "draw/xlib.h"
#include "toolkit/button.h"
#include "toolkit/check_button.h"
#include "toolkit/combo_box_text.h"
#include "toolkit/entry.h"
#include "toolkit/label.h"
#include "toolkit/min_size.h"
#include "toolkit/progress_bar.h"
#include "toolkit/shell.h"
#include "toolkit/style_manager.h"
#include "toolkit/text_view.h"

namespace torvane {

// Creates and maps the top-level window at 60,60 in the settings' size,
// with the theme's background, the title and the class
// "vantor-crateseek"/"Vantor-crateseek" (see open_shell_window).
// Returns false with `err` set when the window cannot be created.
bool open_main_window(Display* display, const WindowSettings& settings,
                      ShellWindow& out, std::string& err);

// The progress text after a run of `command`: "N line(s) - COMMAND
// complete" when the core found something, "... found nothing" when it
// found nothing, "... cancelled" when Cancel stopped it, and for a core
// that failed, could not run or was ended from outside an "error: " text,
// never "complete".
std::string run_outcome(const std::string& command, const CoreOutput& out);

// The progress text while `command` runs: "searching...", "listing..." or
// "extracting...", then what the core said it has done: "3/12 archives,
// 1234 members, 5.6 MB".
std::string run_progress(const std::string& command, const CoreProgress& p);

// After this long without output from a running core the status line says
// so (the core may be stuck on one large member).
constexpr int64_t kQuietNoticeMs = 60000;

class CrateseekWindow : public Shell<CrateseekWindow> {
 public:
  // Registers the theme's styles and creates every widget on the window
  // made by open_main_window, then lays them out for the settings' size.
  // Draws nothing and runs nothing yet (see start()).
  CrateseekWindow(const ShellWindow& shell, const WindowSettings& settings);
  CrateseekWindow(const CrateseekWindow&) = delete;
  CrateseekWindow& operator=(const CrateseekWindow&) = delete;

  // Draws everything, then runs a search when the settings ask for it.
  void start();

  // What the event loop (toolkit/event_loop.h) drives besides the shell's
  // route() and redraw(): after_events() takes what the running core has
  // printed, and clears `running` once `*stop` (when given) is set, by a
  // signal handler say; loop_fd() is the core's pipe while it runs.
  const volatile std::sig_atomic_t* stop = nullptr;
  void after_events(int64_t now_ms);
  int loop_fd() const { return runner_.fd(); }

  // Whether an action's core runs (FORMATS runs two, one after the other).
  bool busy() const { return stage_ != Stage::kIdle; }
  // Stops the running core and everything it started; the action then
  // ends as cancelled. Nothing when idle.
  void cancel_run();
  // How long the core may print nothing before the status says so.
  int64_t quiet_notice_ms = kQuietNoticeMs;

  // Moves and stretches the widgets of window_layout() for the stored size.
  void layout();

  // Whether the widgets, laid out for a w x h window, fit it with no two
  // overlapping (see boxes_fit) and room for a few lines of output.
  bool fits(int w, int h);
  // The smallest size where fits() holds (see smallest_size); the window
  // manager is told it as the window's minimum size.
  WindowSize min_size();

  // The actions behind the buttons and the Return key. Each starts the
  // core and returns; while it runs (busy()) the four action buttons are
  // insensitive and a further action does nothing.
  void run_action(const std::string& command);  // "search", "list", "extract"
  void extract_gate();                          // EXTRACT
  void formats_action();                        // FORMATS

  // What an action takes from the fields.
  CoreFields fields() const;

  // Calls f(name, widget) for every widget in reading order: the one list
  // that gives the drawing, the press order and the focus order. The names
  // are those of window_layout().
  template <typename F>
  void for_each_widget(F&& f) {
    f("title", title);
    f("subtitle", subtitle);
    f("archive_caption", archive_caption);
    f("archive_field", archive_field);
    f("search", search);
    f("list", list);
    f("find_caption", find_caption);
    f("find_field", find_field);
    f("construct_caption", construct_caption);
    f("construct", construct);
    f("formats", formats);
    f("extract", extract);
    f("regex", regex);
    f("ignore_case", ignore_case);
    f("nested", nested);
    f("binary", binary);
    f("extract_caption", extract_caption);
    f("extract_field", extract_field);
    f("gate", gate);
    f("gate_hint", gate_hint);
    f("progress", progress);
    f("cancel", cancel);
    f("output", output);
    f("status", status);
  }

 private:
  friend class Shell<CrateseekWindow>;
  // What the shell calls (toolkit/shell.h).
  void resized() { layout(); }
  bool take_shortcut(const KeyInput& key);
  void show_notice(const std::string& text) { status.text = text; }
  bool take_key(const KeyInput& key);

  enum class Stage {
    kIdle,
    kRun,         // search, list or extract: the output streams in
    kConstructs,  // FORMATS, its first run
    kFormats,     // FORMATS, its second
  };

  void show_output(const std::string& text);
  void set_progress(double fraction, std::string text);
  void set_busy(Stage stage);
  void start_core(Stage stage, const std::vector<std::string>& args);
  void show_stream();
  void end_step(CoreOutput out);

  std::string theme_;
  bool autostart_;
  CoreRunner runner_;
  Stage stage_ = Stage::kIdle;
  std::string command_;         // of the run going or last
  CoreFields run_fields_;       // what it was started with
  std::string constructs_text_; // FORMATS' first output
  std::size_t shown_ = 0;       // bytes of the stream in the view
  std::size_t marks_shown_ = 0;
  bool quiet_told_ = false;

 public:
  SStyle_Manager manager;
  // The widgets, in the order they are created.
  GtkLabel title;
  GtkLabel subtitle;
  GtkLabel archive_caption;
  GtkEntry archive_field;
  GtkLabel find_caption;
  GtkEntry find_field;
  GtkLabel construct_caption;
  GtkComboBoxText construct;
  GtkCheckButton regex;
  GtkCheckButton ignore_case;
  GtkCheckButton nested;
  GtkCheckButton binary;
  GtkCheckButton gate;
  GtkLabel gate_hint;
  GtkButton search;
  GtkButton list;
  GtkButton formats;
  GtkButton extract;
  GtkLabel extract_caption;
  GtkEntry extract_field;
  GtkProgressBar progress;
  GtkButton cancel;
  GtkTextView output;
  GtkLabel status;
};

}  // namespace torvane
