/*
 * Drives the search window: lays out its widgets, turns clicks and keys into runs of the core, and
 * shows what those runs print. The buttons, Return and the shortcuts lead to run_action,
 * extract_gate or formats_action, which go through start_core. From then on after_events, called
 * with the current time, pumps the runner, feeds partial search output to show_stream and hands a
 * finished run to end_step. The stage set by set_busy ties these together: a new run is refused
 * while one is going on, and formats passes through two stages before returning to idle.
 */
#include "crateseek/window.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "crateseek/extract_dir.h"
#include "crateseek/shortcuts.h"
#include "crateseek/window_layout.h"
#include "crateseek/window_theme.h"
#include "toolkit/event_loop.h"
#include "toolkit/keys.h"
#include "toolkit/widget.h"

namespace torvane {

namespace {

constexpr int kLeft = 60;
constexpr int kTop = 60;

const char kTitle[] = "Vantor Archive Find - search inside archives";

// The text of the chosen entry goes unchanged into CoreFields::construct, "(none)" included, so
// rewording an entry changes what build_core_args receives, not just what the user sees.
const char* const kConstructs[] = {
    "(none)",  "todo",       "html-tag", "html-link", "function",
    "class",   "if",         "for-loop", "while-loop", "import",
    "url",     "email",      "ipv4",     "version",   "hex",
    "assignment", "comment", "sql",      "secret-word",
};

const char kWelcome[] =
    "Open an archive and press SEARCH.\n"
    "\n"
    "Formats: zip/jar/epub/docx, tar, tar.gz, tar.bz2, tar.xz, tar.zst, "
    "tar.lz4,\n"
    "gz, bz2, xz, zst, lz4, 7z, rar (via 7z), morvy (bundled morvy-bin).\n"
    "Hits show archive!member:line:column plus the matching line.\n"
    "CLI twin:  crateseek search 'TODO' backup.morvy   |   crateseek list "
    "a.7z";

const char kGateOff[] =
    "dravex is OFF - nothing extracted.\n"
    "\n"
    "Tick the dravex checkbox to allow EXTRACT to write matching members to "
    "the Extract-to folder. Search and list are always read-only.";

const char kReadOnly[] =
    "read-only - safe on untrusted archives (size caps + path-traversal "
    "refusal on extract)";

}  // namespace

namespace {

// Used twice with the same settings: once to open the window, and again at the end of the
// constructor, where the minimum size is added. Keeping both in one function stops the size hints
// from drifting away from the window that was opened.
ShellSpec window_spec(const WindowSettings& s) {
  ShellSpec spec;
  spec.title = kTitle;
  spec.x = kLeft;
  spec.y = kTop;
  spec.width = s.width;
  spec.height = s.height;
  spec.background = theme_window_pixel(s.theme);
  spec.res_name = "vantor-crateseek";
  spec.res_class = "Vantor-crateseek";
  return spec;
}

// The largest size searched from for the minimum size.
constexpr int kSearchSide = 1600;
// The output must show a few lines at least.
constexpr int kMinOutputHeight = 80;

}  // namespace

bool open_main_window(Display* display, const WindowSettings& s,
                      ShellWindow& out, std::string& err) {
  return open_shell_window(display, window_spec(s), out, err);
}

// The arguments that each widget in the initialiser list starts with, followed by its rectangle.
// The base Shell is constructed first, so display, screen, window and gc are already set; of
// manager only the address is passed, as its fields are filled in the constructor's body.
#define TORVANE_WIDGET(x, y, w, h) \
  display, screen, window, gc, &manager, x, y, w, h

// Expects a window already opened by open_main_window. The rectangles given here are starting
// values that layout() replaces for widgets with a row in the layout table; the others keep them.
// The callbacks set below capture this, so the object has to stay at one address for as long as
// they can be called.
CrateseekWindow::CrateseekWindow(const ShellWindow& shell,
                                 const WindowSettings& settings)
    : Shell(shell, settings.width, settings.height),
      theme_(settings.theme),
      autostart_(settings.autostart),
      title(TORVANE_WIDGET(24, 16, 900, 34)),
      subtitle(TORVANE_WIDGET(24, 50, 1100, 22)),
      archive_caption(TORVANE_WIDGET(24, 88, 150, 24)),
      archive_field(TORVANE_WIDGET(180, 84, 760, 34)),
      find_caption(TORVANE_WIDGET(24, 132, 150, 24)),
      find_field(TORVANE_WIDGET(180, 128, 430, 34)),
      construct_caption(TORVANE_WIDGET(630, 132, 110, 24)),
      construct(TORVANE_WIDGET(742, 128, 198, 34)),
      regex(TORVANE_WIDGET(180, 176, 110, 26)),
      ignore_case(TORVANE_WIDGET(300, 176, 150, 26)),
      nested(TORVANE_WIDGET(460, 176, 170, 26)),
      binary(TORVANE_WIDGET(640, 176, 150, 26)),
      gate(TORVANE_WIDGET(180, 206, 300, 26)),
      gate_hint(TORVANE_WIDGET(490, 208, 620, 22)),
      search(TORVANE_WIDGET(960, 84, 130, 34)),
      list(TORVANE_WIDGET(1100, 84, 130, 34)),
      formats(TORVANE_WIDGET(960, 128, 130, 34)),
      extract(TORVANE_WIDGET(1100, 128, 130, 34)),
      extract_caption(TORVANE_WIDGET(800, 176, 110, 26)),
      extract_field(TORVANE_WIDGET(910, 174, 320, 30)),
      cancel(TORVANE_WIDGET(1156, 236, 100, 28)),
      output(TORVANE_WIDGET(24, 272, 1232, 474)),
      status(TORVANE_WIDGET(24, 756, 1232, 24)) {
  manager.display = display;
  manager.window = window;
  manager.screen = screen;
  manager.gc = gc;
  // A style without a font is left out (its widgets draw in another); the
  // window still opens, and says so on standard output.
  std::string err;
  if (!register_theme_styles(manager, theme_, err))
    std::fputs(err.c_str(), stdout);

  title.text =
      "ARCHIVE FIND  -  search inside zip / tar / 7z / rar / zstd / lz4 / "
      "morvy";
  subtitle.text =
      "Nested archives recursed. Read-only by default - nothing is extracted "
      "unless you ask.";
  archive_caption.text = "Archive / folder:";
  archive_field.set_text(settings.archive);
  archive_field.placeholder = "/path/to/backup.zip  (or a folder of archives)";
  find_caption.text = "Find:";
  find_field.set_text(settings.pattern);
  find_field.placeholder = "text or regex";
  construct_caption.text = "Construct:";
  construct.items.clear();
  // An index of -1 means that nothing is chosen, which fields() reports as an empty construct. The
  // entries are added before the one from the settings is selected.
  construct.active = -1;
  for (const char* item : kConstructs) construct.append_text(item);
  construct.set_active_text(settings.construct);
  regex.text = "Regex";
  ignore_case.text = "Ignore case";
  ignore_case.active = true;
  nested.text = "Nested archives";
  nested.active = true;
  binary.text = "Binary too";
  gate.text = "dravex (extract matching)";
  gate.active = settings.dravex;
  gate_hint.text =
      "EXTRACT only writes when dravex is ticked - search/list stay read-only";
  search.text = "SEARCH";
  list.text = "LIST";
  formats.text = "FORMATS";
  extract.text = "EXTRACT";
  extract_caption.text = "Extract to:";
  extract_field.set_text("/tmp/crateseek-extract");
  extract_field.placeholder.clear();

  // Unlike the other widgets, the progress bar is absent from the initialiser list and gets its
  // display, window and rectangle here.
  place(progress, display, screen, window, gc, &manager, 24, 240, 1232,
        20);
  progress.bar_rgb = {52, 101, 164};
  progress.bar_insensitive_rgb = {150, 150, 150};
  progress.show_text = true;
  progress.use_text = true;
  progress.text = "ready";
  cancel.text = "Cancel";
  // Nothing runs yet. From the first run on, set_busy switches this button opposite to the four
  // action buttons.
  cancel.sensitive = false;
  cancel.clicked = [this] { cancel_run(); };

  output.editable = false;
  output.wrap = false;
  output.scroll_bar = true;
  const FieldColours colours = theme_field_colours(theme_);
  // The bar's text, in the style's colour, reads on the theme's trough.
  progress.trough_rgb = colours.trough;
  output.base_rgb = colours.base;
  output.track_rgb = colours.track;
  output.thumb_rgb = colours.thumb;
  for (GtkEntry* e : {&archive_field, &find_field, &extract_field}) {
    e->base_rgb = colours.base;
    e->placeholder_rgb = colours.placeholder;
  }
  construct.popup_rgb = colours.popup;
  construct.highlight_rgb = colours.highlight;
  construct.track_rgb = colours.track;
  construct.thumb_rgb = colours.thumb;
  output.set_text(kWelcome);

  status.text = kReadOnly;
  // The status line repeats field texts, which show as typed.
  status.use_underline = false;

  // Enter in the Extract-to field searches as well; it does not extract, so writing files still
  // takes a press of EXTRACT.
  for (GtkEntry* f : {&archive_field, &find_field, &extract_field})
    f->activate = [this] { run_action("search"); };
  // Typing at start lands in the first field.
  archive_field.has_focus = true;

  search.clicked = [this] { run_action("search"); };
  list.clicked = [this] { run_action("list"); };
  formats.clicked = [this] { formats_action(); };
  extract.clicked = [this] { extract_gate(); };

  layout();
  // The minimum depends on the widgets and the layout table, so it can be worked out only now,
  // after the window was opened without one. The hints are therefore set a second time.
  ShellSpec spec = window_spec(settings);
  const WindowSize min = min_size();
  spec.min_width = min.w;
  spec.min_height = min.h;
  set_size_hints(display, window, spec);
}

#undef TORVANE_WIDGET

// Kept apart from the constructor so that the caller can set stop and its signal handlers before
// an autostarted search launches the core. The window is drawn first, so it is visible even when a
// search follows at once.
void CrateseekWindow::start() {
  redraw();
  if (autostart_) run_action("search");
}

// Computes each edge separately from the current width and height. A widget whose name has no row
// is left where it is.
void CrateseekWindow::layout() {
  for_each_widget([this](std::string_view name, auto& w) {
    if (const LayoutRow* row = layout_row(name)) {
      set_rect(w, row->left.at(width), row->top.at(height),
               row->right.at(width), row->bottom.at(height));
    }
  });
}

// Tries out a size without moving anything: boxes are computed for w by h from the table, or taken
// from the widget's present rectangle if it has no row. Hidden widgets take no part, so they
// cannot enlarge the minimum.
bool CrateseekWindow::fits(int w, int h) {
  std::vector<Box> boxes;
  for_each_widget([&](std::string_view name, const auto& widget) {
    if (!widget.visible) return;
    const LayoutRow* row = layout_row(name);
    boxes.push_back(row == nullptr
                        ? Box{widget.x1, widget.y1, widget.x2, widget.y2}
                        : Box{row->left.at(w), row->top.at(h),
                              row->right.at(w), row->bottom.at(h)});
  });
  // The table must keep a row named "output", as it is read here unconditionally. With its top at
  // 272, a bottom of 352 gives 80 and passes, while 351 gives 79 and fails even if no boxes
  // collide.
  const LayoutRow* out = layout_row("output");
  return out->bottom.at(h) - out->top.at(h) >= kMinOutputHeight &&
         boxes_fit(boxes, w, h);
}

WindowSize CrateseekWindow::min_size() {
  return smallest_size([this](int w, int h) { return fits(w, h); },
                       kSearchSide, kSearchSide);
}

// Copies the widgets' values into one plain snapshot, so a run can be described later by what it
// was started with.
CoreFields CrateseekWindow::fields() const {
  CoreFields f;
  f.archive = archive_field.text;
  f.find = find_field.text;
  f.construct = construct.active >= 0 ? construct.text : std::string();
  f.extract_dir = extract_field.text;
  f.regex = regex.active;
  f.ignore_case = ignore_case.active;
  f.nested = nested.active;
  f.binary = binary.active;
  return f;
}

void CrateseekWindow::show_output(const std::string& text) {
  output.set_text(text);
}

void CrateseekWindow::set_progress(double fraction, std::string text) {
  progress.fraction = fraction;
  progress.text = std::move(text);
}

// The order of the tests matters. Cancellation comes first, since a stopped run may carry any
// status. Status 1 means no hits rather than an error, and a negative one that the core did not
// run. Above 128 the status is read as 128 plus a signal number: 137 gives signal 9, while 128
// itself counts as a plain failure.
std::string run_outcome(const std::string& command, const CoreOutput& out) {
  const std::string lines = std::to_string(out.line_feeds) + " line(s) - ";
  if (out.cancelled) return lines + command + " cancelled";
  if (out.status == 0) return lines + command + " complete";
  if (out.status == 1) return lines + command + " found nothing";
  if (out.status < 0) return "error: " + command + " could not run";
  if (out.status > 128)
    return "error: " + command + " was ended from outside (signal " +
           std::to_string(out.status - 128) + ")";
  return "error: " + command + " failed (exit status " +
         std::to_string(out.status) + ")";
}

namespace {

std::string megabytes(int64_t bytes) {
  // Rounds to the nearest tenth of 2^20 bytes in whole numbers: 1572864 bytes give (15728640 +
  // 524288) >> 20 = 15, shown as "1.5 MB". Rounding before the split lets a carry reach the whole
  // part, so just under one megabyte becomes "1.0", not "0.10".
  const int64_t tenths = (bytes * 10 + (1 << 19)) >> 20;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
         " MB";
}

}  // namespace

// Builds, for example, "searching... 2/5 archives, 40 members, 1.5 MB". Before the core has
// reported anything only the verb appears, and while the number of inputs is zero the archive
// count is left out.
std::string run_progress(const std::string& command, const CoreProgress& p) {
  std::string text = command == "list"      ? "listing..."
                     : command == "extract" ? "extracting..."
                                            : "searching...";
  if (!p.seen) return text;
  text += " ";
  if (p.inputs > 0)
    text += std::to_string(p.inputs_done) + "/" + std::to_string(p.inputs) +
            " archives, ";
  return text + std::to_string(p.members) + " members, " +
         megabytes(p.bytes);
}

// Changes the stage and the buttons together, so that Cancel is usable exactly when the four
// action buttons are not.
void CrateseekWindow::set_busy(Stage stage) {
  stage_ = stage;
  const bool idle = stage == Stage::kIdle;
  for (GtkButton* b : {&search, &list, &formats, &extract}) b->sensitive = idle;
  cancel.sensitive = !idle;
  dirty = true;
}

void CrateseekWindow::start_core(Stage stage,
                                 const std::vector<std::string>& args) {
  // The busy state is on screen before the core starts.
  set_busy(stage);
  redraw();
  // Cleared for each start of the core, so the notice about silence can appear once per step, and
  // thus once in each half of formats.
  quiet_told_ = false;
  // A failed start takes the same way out as a finished run: its output, which the runner must
  // have ready at that point, goes straight to end_step, which leaves the busy state. A failed
  // constructs step still moves on to the formats step, and the chain ends there.
  if (!runner_.start(args, steady_ms())) end_step(*runner_.take_output());
}

void CrateseekWindow::run_action(const std::string& command) {
  // Greying out the buttons is not enough, because F5 and Return call this directly.
  if (busy()) return;
  command_ = command;
  // The fields can be edited during the run, so end_step describes the run from this copy and not
  // from the widgets.
  run_fields_ = fields();
  show_output("");
  // Both count how much of the runner's stream is already in the view, so they must go back to
  // zero together with the cleared text. A stale shown_ beyond the new stream's length would make
  // the append in show_stream throw.
  shown_ = marks_shown_ = 0;
  set_progress(0.0, run_progress(command, {}));
  status.text = "running " + command + " - Cancel or Esc stops it";
  start_core(Stage::kRun, build_core_args(command, run_fields_));
}

// The dravex check is made here and not in run_action, so any new way to start an extraction has
// to come through this method. Both refusals end without starting the core and redraw the window
// themselves.
void CrateseekWindow::extract_gate() {
  if (busy()) return;
  if (!gate.active) {
    show_output(kGateOff);
    set_progress(0.0, "dravex off - extract refused");
    status.text = "dravex checkbox gates extraction (opt-in write)";
    redraw();
    return;
  }
  std::string err;
  // Comes after the checkbox test because it may create the folder: with dravex off, nothing is
  // made on disk.
  if (!prepare_extract_dir(extract_field.text, err)) {
    show_output("Extract folder refused: " + err +
                " - nothing extracted.\n\n"
                "Pick a folder of your own that only you can write to, or a "
                "path that does not exist yet (it is created for you, "
                "private).");
    set_progress(0.0, "extract folder refused");
    status.text = "extract folder refused: " + err;
    redraw();
    return;
  }
  run_action("extract");
}

// Runs the core twice, first for the constructs and then for the formats, and shows both texts
// together at the end. Until then the view keeps its earlier content.
void CrateseekWindow::formats_action() {
  if (busy()) return;
  command_ = "formats";
  set_progress(0.0, "formats...");
  start_core(Stage::kConstructs, {"constructs"});
}

// Only asks the runner to stop. The stage stays busy until after_events collects the output, so a
// new run cannot begin while the old one is still ending.
void CrateseekWindow::cancel_run() {
  if (!busy()) return;
  runner_.cancel(steady_ms());
  progress.text = "stopping...";
  dirty = true;
}

void CrateseekWindow::after_events(int64_t now_ms) {
  // The signal handler does no more than set the flag; acting on it is left to this ordinary code,
  // outside the handler.
  if (stop != nullptr && *stop != 0) running = false;
  if (!busy()) return;
  // Output can be taken only once the run has ended; until then news from a search, list or
  // extract is streamed. The two formats steps are not streamed, as their texts are joined at the
  // end.
  if (runner_.pump(now_ms)) {
    // An ended run's whole output replaces what streamed in.
    if (std::optional<CoreOutput> out = runner_.take_output())
      end_step(std::move(*out));
    else if (stage_ == Stage::kRun)
      show_stream();
    dirty = true;
  }
  // Asks busy() again because end_step may just have returned to idle, and a notice would then
  // overwrite the outcome in the status line.
  if (busy() && !quiet_told_ &&
      now_ms - runner_.last_output_ms() >= quiet_notice_ms) {
    quiet_told_ = true;
    status.text = "the core has printed nothing for " +
                  std::to_string(quiet_notice_ms / 1000) +
                  " s - it may still be reading; Cancel or Esc stops it";
    dirty = true;
  }
}

// The output that came since the view was last fed, appended where the
// user may be reading (the view keeps its place), with its matches marked.
void CrateseekWindow::show_stream() {
  const CoreStream& s = runner_.stream();
  const std::string& kept = s.cap().kept();
  // Appends from offset shown_ to the end: with 100 bytes shown and 130 kept, the last 30 are
  // added. Since the view started empty and mirrors the kept text from its first byte, the marks'
  // offsets fit without shifting.
  output.text.append(kept, shown_);
  shown_ = kept.size();
  for (; marks_shown_ < s.marks().size(); ++marks_shown_) {
    const CoreMark& m = s.marks()[marks_shown_];
    output.marks.push_back({static_cast<int>(m.start),
                            static_cast<int>(m.end), "match", false});
  }
  const CoreProgress& p = s.progress();
  // An unknown total is zero and leaves the bar empty instead of dividing by it.
  progress.fraction = p.inputs > 0 ? static_cast<double>(p.inputs_done) /
                                         static_cast<double>(p.inputs)
                                   : 0.0;
  // While the run is being stopped, the "stopping..." set by cancel_run stays in place.
  if (!runner_.cancelling()) progress.text = run_progress(command_, p);
}

void CrateseekWindow::end_step(CoreOutput out) {
  // Remembered before set_busy resets it, as the rest of the method depends on which step has
  // ended.
  const Stage stage = stage_;
  set_busy(Stage::kIdle);
  if (stage == Stage::kConstructs) {
    constructs_text_ = std::move(out.text);
    // Cancelling during the first step ends the whole action; the formats step is not started.
    if (out.cancelled) {
      set_progress(1.0, "formats cancelled");
      return;
    }
    start_core(Stage::kFormats, {"formats"});
    return;
  }
  if (stage == Stage::kFormats) {
    show_output(out.text + "\nconstructs:\n" + constructs_text_);
    set_progress(1.0, out.cancelled ? "formats cancelled" : "formats");
    return;
  }
  // The whole output replaces what streamed in (the same, unless the cap
  // cut it); the view stays where the user scrolled it.
  if (out.text.empty()) {
    show_output("(no hits)");
  } else {
    output.text = std::move(out.text);
    output.marks.clear();
    for (const CoreMark& m : out.marks) {
      // The final text can be shorter than what the core printed, so marks that end beyond it are
      // dropped.
      if (m.end <= output.text.size())
        output.marks.push_back({static_cast<int>(m.start),
                                static_cast<int>(m.end), "match", false});
    }
    const int size = static_cast<int>(output.text.size());
    // The final text may also be shorter than the streamed one, so both ends of the selection are
    // pulled back inside it.
    output.cursor = std::min(output.cursor, size);
    output.anchor = std::min(output.anchor, size);
  }
  // A cancelled run's bar stays where the run was stopped.
  set_progress(out.cancelled ? progress.fraction : 1.0,
               run_outcome(command_, out));
  const CoreFields& f = run_fields_;
  status.text = "archive: " + f.archive + "   pattern: " + f.find +
                "   construct: " + f.construct;
  if (out.cut) status.text += "   (output cut to the first 4 MiB)";
}

// Returns whether the key was used up. Rows marked kShown exist for the help text and give false,
// leaving Enter to the focused widget and then to take_key.
bool CrateseekWindow::take_shortcut(const KeyInput& key) {
  const Shortcut<CrateseekAction>* row = find_shortcut(
      std::span<const Shortcut<CrateseekAction>>(kCrateseekShortcuts), key);
  if (row == nullptr) return false;
  switch (row->action) {
    case CrateseekAction::kFocusFind:
    case CrateseekAction::kFocusArchive: {
      GtkEntry& field = row->action == CrateseekAction::kFocusFind
                            ? find_field
                            : archive_field;
      focus_only(&field);
      field.select_all();
      return true;
    }
    case CrateseekAction::kSearchNow:
      run_action("search");
      return true;
    // Esc is used up even when no list is open and nothing runs, as cancel_run then simply
    // returns.
    case CrateseekAction::kEscape:
      // An open list closes first; then the run stops.
      if (construct.popup_open)
        construct.popup_open = false;
      else
        cancel_run();
      return true;
    case CrateseekAction::kShown:
      break;
  }
  return false;
}

// Return that no focused widget took (a field, a check box, the output)
// searches.
bool CrateseekWindow::take_key(const KeyInput& key) {
  if (!is_return(key.keysym)) return false;
  // During a run this starts nothing, yet the key still counts as handled.
  run_action("search");
  return true;
}

}  // namespace torvane
