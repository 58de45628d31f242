#include "crateseek/window.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "crateseek/extract_dir.h"
#include "crateseek/shortcuts.h"
#include "crateseek/window_layout.h"
#include "crateseek/window_theme.h"
#include "toolkit/keys.h"
#include "toolkit/widget.h"

namespace torvane {

namespace {

constexpr int kLeft = 60;
constexpr int kTop = 60;

const char kTitle[] = "Vantor Archive Find - search inside archives";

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

#define TORVANE_WIDGET(x, y, w, h) \
  display, screen, window, gc, &manager, x, y, w, h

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

  place(progress, display, screen, window, gc, &manager, 24, 240, 1232,
        20);
  progress.trough_rgb = {225, 225, 225};
  progress.bar_rgb = {52, 101, 164};
  progress.bar_insensitive_rgb = {150, 150, 150};
  progress.show_text = true;
  progress.use_text = true;
  progress.text = "ready";

  output.editable = false;
  output.wrap = false;
  output.scroll_bar = true;
  const FieldColours colours = theme_field_colours(theme_);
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

  for (GtkEntry* f : {&archive_field, &find_field, &extract_field})
    f->activate = [this] { run_action("search"); };
  // Typing at start lands in the first field.
  archive_field.has_focus = true;

  search.clicked = [this] { run_action("search"); };
  list.clicked = [this] { run_action("list"); };
  formats.clicked = [this] { formats_action(); };
  extract.clicked = [this] { extract_gate(); };

  layout();
  ShellSpec spec = window_spec(settings);
  const WindowSize min = min_size();
  spec.min_width = min.w;
  spec.min_height = min.h;
  set_size_hints(display, window, spec);
}

#undef TORVANE_WIDGET

void CrateseekWindow::start() {
  redraw();
  if (autostart_) run_action("search");
}

void CrateseekWindow::layout() {
  for_each_widget([this](std::string_view name, auto& w) {
    if (const LayoutRow* row = layout_row(name)) {
      set_rect(w, row->left.at(width), row->top.at(height),
               row->right.at(width), row->bottom.at(height));
    }
  });
}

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
  const LayoutRow* out = layout_row("output");
  return out->bottom.at(h) - out->top.at(h) >= kMinOutputHeight &&
         boxes_fit(boxes, w, h);
}

WindowSize CrateseekWindow::min_size() {
  return smallest_size([this](int w, int h) { return fits(w, h); },
                       kSearchSide, kSearchSide);
}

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

std::string run_outcome(const std::string& command, const CoreOutput& out) {
  const std::string lines = std::to_string(out.line_feeds) + " line(s) - ";
  if (out.status == 0) return lines + command + " complete";
  if (out.status == 1) return lines + command + " found nothing";
  if (out.status < 0) return "error: " + command + " could not run";
  return "error: " + command + " failed (exit status " +
         std::to_string(out.status) + ")";
}

void CrateseekWindow::run_action(const std::string& command) {
  // This state stays on screen while the core runs.
  set_progress(0.35, "searching...");
  redraw();

  const CoreFields f = fields();
  CoreOutput out = runner_.run_core(build_core_args(command, f));
  show_output(out.text.empty() ? "(no hits)" : out.text);
  set_progress(1.0, run_outcome(command, out));
  status.text = "archive: " + f.archive + "   pattern: " + f.find +
                "   construct: " + f.construct;
  if (out.cut) status.text += "   (output cut to the first 4 MiB)";
  redraw();
}

void CrateseekWindow::extract_gate() {
  if (!gate.active) {
    show_output(kGateOff);
    set_progress(0.0, "dravex off - extract refused");
    status.text = "dravex checkbox gates extraction (opt-in write)";
    redraw();
    return;
  }
  std::string err;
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

void CrateseekWindow::formats_action() {
  const CoreOutput constructs = runner_.run_core({"constructs"});
  const CoreOutput formats_out = runner_.run_core({"formats"});
  show_output(formats_out.text + "\nconstructs:\n" + constructs.text);
  set_progress(1.0, "formats");
  redraw();
}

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
    case CrateseekAction::kEscape:
      construct.popup_open = false;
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
  run_action("search");
  return true;
}

}  // namespace torvane
