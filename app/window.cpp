// Building the window: the widgets in creation order with their texts,
// states and callbacks, the start values and the demonstration set-ups.
#include "app/window.h"

#include "app/presets.h"
#include "app/text_marks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/walk/langs.h"
#include "toolkit/window_side.h"

namespace torvane {
namespace {

// The constructor writes this into the preview pane after the start values are in. Adjacent
// literals join into one string, so only the explicit \n breaks a line.
constexpr const char* kIntroduction =
    "Type in Find - results update live (250ms debounce, async, stale scans "
    "cancelled).\n"
    "Tab 2: split Find/Replace panes with live diff; ACCEPT executes (backup "
    "first).\n"
    "Tab 3: grouped files/matches with checkboxes; Accept Selected / Accept "
    "All, Undo restores.";

// The drawing handles are copied from the shell window, and the finished manager is returned by
// value to initialise the window's `manager` member before any widget is built.
SStyle_Manager default_style(const ShellWindow& h) {
  SStyle_Manager m;
  m.display = h.display;
  m.window = h.window;
  m.screen = h.screen;
  m.gc = h.gc;
  const std::string font = "-misc-fixed-medium-r-normal--13-*";
  // A style without a font is left out (its widgets draw in another); the
  // window still opens, and says so on standard output.
  std::string err, failures;
  if (!m.add_style_ex("default", {225, 225, 225}, {120, 120, 120},
                      {60, 60, 60}, {20, 20, 20}, 6, 1, font, err))
    failures = err + "\n";
  // Runs even when the default style failed, so both failures reach standard output in one write.
  // With no failure the string is empty and nothing is printed.
  if (!add_mark_styles(m, font, err)) failures += err;
  std::fputs(failures.c_str(), stdout);
  // The style is looked up by name because adding it may have failed. A negative index then leaves
  // `current` at its initial value instead of selecting a style that does not exist.
  const int index = m.find_style_index("default");
  if (index >= 0) m.current = index;
  return m;
}

}  // namespace

// Needs no TorvaneWindow: the ShellWindow filled in here is what that constructor takes, so this
// has to succeed first.
bool open_main_window(Display* display, const StartOptions& start,
                      ShellWindow& out, std::string& err) {
  ShellSpec spec;
  spec.title = "Torvane - find / replace / regex";
  spec.x = start.win_x;
  spec.y = start.win_y;
  spec.width = start.win_w;
  spec.height = start.win_h;
  spec.background = WhitePixel(display, DefaultScreen(display));
  // The minimum comes from the layout code rather than from fixed numbers, so a changed layout
  // moves the limit with it.
  const WindowSize min = torvane_min_size();
  spec.min_width = min.w;
  spec.min_height = min.h;
  spec.res_name = "torvane";
  spec.res_class = "Torvane";
  return open_shell_window(display, spec, out, err);
}

// Every widget starts as a 10 x 10 box at (0, 0). These are placeholders: relayout() assigns the
// real rectangles and visibility at the end of the constructor.
template <typename W>
static W make_widget(const ShellWindow& h, SStyle_Manager* m) {
  return W(h.display, h.screen, h.window, h.gc, m, 0, 0, 10, 10);
}

// Members are initialised in the order the class declares them, not in the order of this list.
// `manager` must stay declared ahead of the widgets, which are all given its address. The vectors
// are filled with copies of one widget, so texts and callbacks are set per element in the body. A
// start width of 0 is clamped to 1.
TorvaneWindow::TorvaneWindow(const ShellWindow& h, const StartOptions& start)
    : Shell(h, std::clamp(start.win_w, 1, kMaxWindowSide),
            std::clamp(start.win_h, 1, kMaxWindowSide)),
      manager(default_style(h)),
      title_label(make_widget<GtkLabel>(h, &manager)),
      desc_label(make_widget<GtkLabel>(h, &manager)),
      live_check(make_widget<GtkCheckButton>(h, &manager)),
      gpu_check(make_widget<GtkCheckButton>(h, &manager)),
      cancel_button(make_widget<GtkButton>(h, &manager)),
      path_label(make_widget<GtkLabel>(h, &manager)),
      path_entry(make_widget<GtkEntry>(h, &manager)),
      recursive_check(make_widget<GtkCheckButton>(h, &manager)),
      hidden_check(make_widget<GtkCheckButton>(h, &manager)),
      lang_label(make_widget<GtkLabel>(h, &manager)),
      construct_label(make_widget<GtkLabel>(h, &manager)),
      lang_combo(make_widget<GtkComboBoxText>(h, &manager)),
      construct_combo(make_widget<GtkComboBoxText>(h, &manager)),
      use_construct_button(make_widget<GtkButton>(h, &manager)),
      tab_buttons(5, make_widget<GtkButton>(h, &manager)),
      find_pane_label(make_widget<GtkLabel>(h, &manager)),
      repl_pane_label(make_widget<GtkLabel>(h, &manager)),
      find_rx_check(make_widget<GtkCheckButton>(h, &manager)),
      repl_rx_check(make_widget<GtkCheckButton>(h, &manager)),
      find_entry(make_widget<GtkEntry>(h, &manager)),
      repl_entry(make_widget<GtkEntry>(h, &manager)),
      match_case_check(make_widget<GtkCheckButton>(h, &manager)),
      whole_word_check(make_widget<GtkCheckButton>(h, &manager)),
      find_now_button(make_widget<GtkButton>(h, &manager)),
      preview_now_button(make_widget<GtkButton>(h, &manager)),
      accept_selected_button(make_widget<GtkButton>(h, &manager)),
      accept_button(make_widget<GtkButton>(h, &manager)),
      tool_buttons(7, make_widget<GtkButton>(h, &manager)),
      list_label(make_widget<GtkLabel>(h, &manager)),
      preview_label(make_widget<GtkLabel>(h, &manager)),
      up_button(make_widget<GtkButton>(h, &manager)),
      down_button(make_widget<GtkButton>(h, &manager)),
      list_bar(make_widget<GtkScrollbar>(h, &manager)),
      preview_view(make_widget<GtkTextView>(h, &manager)),
      status_label(make_widget<GtkLabel>(h, &manager)),
      row_widgets(kListRows, RowWidgets{make_widget<GtkButton>(h, &manager),
                                        make_widget<GtkCheckButton>(h, &manager),
                                        make_widget<GtkLabel>(h, &manager)}),
      tab(tab_numbered(tab_number(start.tab))) {
  title_label.text = "Torvane";
  desc_label.text = "";
  live_check.text = "Live";
  live_check.active = true;
  gpu_check.text = "dravex GPU";
  cancel_button.text = "Cancel";
  path_label.text = "Path:";
  // An empty root becomes ".", the current directory, so Path starts with something to scan.
  path_entry.set_text(start.root.empty() ? "." : start.root);
  path_entry.placeholder = "file or directory (recursive)";
  recursive_check.text = "Recursive";
  recursive_check.active = true;
  hidden_check.text = "Hidden";
  lang_label.text = "Language:";
  construct_label.text = "Construct:";
  lang_combo.max_rows = 16;
  construct_combo.max_rows = 16;
  use_construct_button.text = "Use construct -> Find";
  const char* tab_titles[] = {"1 Find", "2 Find/Replace", "3 Files",
                              "4 Archive Find", "5 Archive Replace"};
  for (int i = 0; i < 5; ++i) tab_buttons[i].text = tab_titles[i];
  find_pane_label.text = "Find pane";
  repl_pane_label.text = "Replace pane";
  find_rx_check.text = ".*";
  find_rx_check.active = true;
  repl_rx_check.text = ".*";
  repl_rx_check.active = true;
  find_entry.set_text("");
  find_entry.placeholder = "search text or regex (.* at left)";
  repl_entry.set_text("");
  repl_entry.placeholder =
      "replacement; \\1 backrefs only when .* at left is on";
  match_case_check.text = "Match case";
  match_case_check.active = true;
  whole_word_check.text = "Whole word";
  find_now_button.text = "Find now";
  preview_now_button.text = "Preview now";
  accept_selected_button.text = "Accept Selected";
  accept_button.text = "ACCEPT";
  const char* tool_titles[] = {"Scan TODO",  "Scan secrets", "Symbols",
                               "Fuzzy",      "Statistics",   "Clear",
                               "Undo"};
  for (int i = 0; i < 7; ++i) tool_buttons[i].text = tool_titles[i];
  list_label.text = "Files / matches";
  preview_label.text = "Preview";
  up_button.text = "^";
  down_button.text = "v";
  // The preview shows results; it is read and scrolled, never typed in.
  preview_view.editable = false;
  preview_view.scroll_bar = true;
  status_label.text = "ready";
  for (RowWidgets& r : row_widgets) {
    r.expand_button.text = "v";
    r.select_check.text = "";
    r.select_check.active = true;
    r.row_label.text = "";
  }

  // The language list: "(any)" and every language, "(any)" active.
  lang_combo.items.clear();
  lang_combo.active = -1;
  lang_combo.text.clear();
  // "(any)" goes in first, so the languages sit one place later in the box than in LANGS: the
  // first of them is item 1.
  lang_combo.append_text("(any)");
  for (const Lang& l : LANGS) lang_combo.append_text(l.name);

  // Callbacks.
  cancel_button.clicked = [this] { cancel_scan(); };
  lang_combo.changed = [this] { refresh_constructs(); };
  use_construct_button.clicked = [this] { use_construct(); };
  // Each lambda keeps its own copy of i. Tabs are numbered from 1, so button 0 switches to
  // tab_numbered(1).
  for (int i = 0; i < 5; ++i)
    tab_buttons[i].clicked = [this, i] { switch_tab(tab_numbered(i + 1)); };
  // Enter in any of the three fields scans now.
  for (GtkEntry* e : {&find_entry, &repl_entry, &path_entry})
    e->activate = [this] { start_scan(); };
  // A plain search drops a redaction request that may still be pending from preset_scan, whose
  // second argument sets `redact_next`.
  find_now_button.clicked = [this] {
    redact_next = false;
    start_scan();
  };
  preview_now_button.clicked = [this] { start_scan(); };
  accept_selected_button.clicked = [this] { accept(true); };
  accept_button.clicked = [this] { accept(false); };
  tool_buttons[0].clicked = [this] { preset_scan(kTodoPattern, false); };
  tool_buttons[1].clicked = [this] { preset_scan(kSecretsPattern, true); };
  tool_buttons[2].clicked = [this] { preset_scan(kSymbolsPattern, false); };
  tool_buttons[3].clicked = [this] { fuzzy_scan(); };
  tool_buttons[4].clicked = [this] { show_statistics(); };
  tool_buttons[5].clicked = [this] { clear_results(); };
  tool_buttons[6].clicked = [this] { undo(); };
  up_button.clicked = [this] { scroll_list(-1); };
  down_button.clicked = [this] { scroll_list(1); };
  // The bar reports the first row to show. It is stored unchecked because rebuild_rows() clamps
  // `scroll` to the list.
  list_bar.scrolled = [this](int first) {
    scroll = first;
    rebuild_rows();
  };
  for (int i = 0; i < kListRows; ++i) {
    row_widgets[i].expand_button.clicked = [this, i] { expand_row(i); };
    row_widgets[i].select_check.clicked = [this, i] { select_row(i); };
  }

  layout = compute_layout(width, height, tab);
  demo_deselect = start.demo && has_list(tab);
  // The construct box is filled before start_values(), which may select an entry in it.
  refresh_constructs();
  start_values(start);
  relayout();
  preview_view.set_text(kIntroduction);
  load_undo_steps();
  // Taken after start_values(), so the texts filled in at start count as already seen and not as
  // an edit that calls for a debounced scan.
  debounce.last_sig = query_signature();
  // Typing at start lands in Find.
  find_entry.has_focus = true;
  if (!find_entry.text.empty()) start_scan();
}

// Runs while the members still exist, so the workers are told to stop before their channels and
// the widgets are destroyed. The result is ignored here.
TorvaneWindow::~TorvaneWindow() { stop_work(); }

bool TorvaneWindow::stop_work() {
  // Raising the generation first makes the result of a scan still running stale, even if its
  // worker outlasts the wait.
  ++scan_gen;
  return workers.stop(std::chrono::milliseconds(kStopWaitMs));
}

// Demonstration texts go in first and the given Find and Replace override them one by one. On tab
// 3 with Find "foo" and no Replace, the fields end up as "foo" and "greet".
void TorvaneWindow::start_values(const StartOptions& start) {
  if (start.demo) {
    if (tab == Tab::kFind) {
      lang_combo.set_active_text("Python");
      // The construct box must list Python's entries before "function" can be selected in it.
      refresh_constructs();
      construct_combo.set_active_text("function");
      find_entry.set_text("def\\s+(\\w+)\\s*\\(");
      repl_entry.set_text("function \\1");
      // With the regex box off, "\1" is literal: "def load(" would become "function \1", not
      // "function load".
      repl_rx_check.set_active(false);
    } else if (tab == Tab::kFindReplace) {
      // Both regex boxes are still on from the constructor, so the groups swap: "ann@host" becomes
      // "host@ann".
      find_entry.set_text("(\\w+)@(\\w+)");
      repl_entry.set_text("\\2@\\1");
    } else {
      find_entry.set_text("hello");
      repl_entry.set_text("greet");
    }
    if (searches_archives(tab))
      path_entry.placeholder = "archive file or directory of archives";
  }
  // An empty option means "not given", so it cannot blank a demonstration text.
  if (!start.find.empty()) find_entry.set_text(start.find);
  if (!start.repl.empty()) repl_entry.set_text(start.repl);
}

}  // namespace torvane
