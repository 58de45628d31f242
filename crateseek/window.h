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
#include "toolkit/progress_bar.h"
#include "toolkit/style_manager.h"
#include "toolkit/text_view.h"

namespace torvane {

// Creates and maps the top-level window at 60,60 in the settings' size,
// with the theme's background, the title, the events the window handles
// and the WM_DELETE_WINDOW protocol (its atom is stored in `*wm_delete`).
// Returns 0 when the window cannot be created.
Window create_main_window(Display* display, const WindowSettings& settings,
                          Atom* wm_delete);

class CrateseekWindow {
 public:
  // Registers the theme's styles and creates every widget on `window`, a
  // window made by create_main_window, then lays them out for the
  // settings' size. Draws nothing and runs nothing yet (see start()).
  CrateseekWindow(Display* display, Window window, Atom wm_delete,
                  const WindowSettings& settings);
  CrateseekWindow(const CrateseekWindow&) = delete;
  CrateseekWindow& operator=(const CrateseekWindow&) = delete;

  // Draws everything, then runs a search when the settings ask for it.
  void start();

  // What the event loop (toolkit/event_loop.h) drives: route() handles
  // one event, setting `dirty` when something shown changed and clearing
  // `running` on the window manager's close request; after_events() clears
  // `running` once `*stop` (when given) is set, by a signal handler say.
  bool running = true;
  bool dirty = false;
  const volatile std::sig_atomic_t* stop = nullptr;
  void route(const XEvent& event);
  void after_events(int64_t) {
    if (stop != nullptr && *stop != 0) running = false;
  }

  // Clears the window and draws every widget, the construct list last so
  // that its open list lies over the rest; then flushes.
  void redraw();

  // Moves and stretches the widgets of window_layout() for the stored size.
  void layout();

  // The actions behind the buttons and the Return key.
  void run_action(const std::string& command);  // "search", "list", "extract"
  void extract_gate();                          // EXTRACT
  void formats_action();                        // FORMATS

  // What an action takes from the fields.
  CoreFields fields() const;

  // Calls f(name, widget) for every widget in drawing order. The names are
  // those of window_layout().
  template <typename F>
  void for_each_widget(F&& f) {
    f("title", title);
    f("subtitle", subtitle);
    f("archive_caption", archive_caption);
    f("archive_field", archive_field);
    f("find_caption", find_caption);
    f("find_field", find_field);
    f("construct_caption", construct_caption);
    f("regex", regex);
    f("ignore_case", ignore_case);
    f("nested", nested);
    f("binary", binary);
    f("gate", gate);
    f("gate_hint", gate_hint);
    f("search", search);
    f("list", list);
    f("formats", formats);
    f("extract", extract);
    f("extract_caption", extract_caption);
    f("extract_field", extract_field);
    f("progress", progress);
    f("output", output);
    f("status", status);
    f("construct", construct);
  }

 private:
  // The event handlers of route(), one per event type.
  void on_key_press(const XEvent& e);
  void on_button_press(const XEvent& e);
  void on_button_release(const XEvent& e);
  void on_motion(const XEvent& e);
  void on_expose(const XEvent& e);
  void on_configure(const XEvent& e);
  void on_client_message(const XEvent& e);

  void show_output(const std::string& text);
  void set_progress(double fraction, std::string text);

  Display* display_;
  int screen_;
  Window window_;
  GC gc_;
  Atom wm_delete_;
  std::string theme_;
  int width_;
  int height_;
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
