// The vantor-crateseek window: fields for an archive and a search, option
// boxes, four action buttons, a progress bar, the core's output and a
// status line. Every action runs the core synchronously and shows what it
// printed.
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
// found nothing, and for a core that failed or could not run an "error: "
// text, never "complete".
std::string run_outcome(const std::string& command, const CoreOutput& out);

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
  // route() and redraw(): after_events() clears `running` once `*stop`
  // (when given) is set, by a signal handler say.
  const volatile std::sig_atomic_t* stop = nullptr;
  void after_events(int64_t) {
    if (stop != nullptr && *stop != 0) running = false;
  }

  // Moves and stretches the widgets of window_layout() for the stored size.
  void layout();

  // Whether the widgets, laid out for a w x h window, fit it with no two
  // overlapping (see boxes_fit) and room for a few lines of output.
  bool fits(int w, int h);
  // The smallest size where fits() holds (see smallest_size); the window
  // manager is told it as the window's minimum size.
  WindowSize min_size();

  // The actions behind the buttons and the Return key.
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

  void show_output(const std::string& text);
  void set_progress(double fraction, std::string text);

  std::string theme_;
  bool autostart_;
  CoreRunner runner_;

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
  GtkTextView output;
  GtkLabel status;
};

}  // namespace torvane
