#include "crateseek/window.h"

#include <algorithm>
#include <utility>

#include "crateseek/extract_dir.h"
#include "crateseek/window_layout.h"
#include "crateseek/window_theme.h"
#include "toolkit/event_loop.h"
#include "toolkit/focus.h"
#include "toolkit/key_text.h"
#include "toolkit/keys.h"
#include "toolkit/widget.h"

namespace torvane {

namespace {

constexpr int kLeft = 60;
constexpr int kTop = 60;
// KeyPress, ButtonPress, ButtonRelease, PointerMotion, Exposure and
// StructureNotify.
constexpr long kEventMask = KeyPressMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask |
                            ExposureMask | StructureNotifyMask;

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

Window create_main_window(Display* display, const WindowSettings& s,
                          Atom* wm_delete) {
  const int screen = DefaultScreen(display);
  Window w = XCreateSimpleWindow(
      display, RootWindow(display, screen), kLeft, kTop,
      static_cast<unsigned>(s.width), static_cast<unsigned>(s.height), 1,
      BlackPixel(display, screen), theme_window_pixel(s.theme));
  if (w == 0) return 0;
  XStoreName(display, w, kTitle);
  XSelectInput(display, w, kEventMask);
  *wm_delete = watch_close_request(display, w);
  XMapWindow(display, w);
  return w;
}

#define TORVANE_WIDGET(x, y, w, h) \
  display, screen_, window, gc_, &manager, x, y, w, h

CrateseekWindow::CrateseekWindow(Display* display, Window window,
                                 Atom wm_delete,
                                 const WindowSettings& settings)
    : display_(display),
      screen_(DefaultScreen(display)),
      window_(window),
      gc_(DefaultGC(display, screen_)),
      wm_delete_(wm_delete),
      theme_(settings.theme),
      width_(settings.width),
      height_(settings.height),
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
  manager.display = display_;
  manager.window = window_;
  manager.screen = screen_;
  manager.gc = gc_;
  register_theme_styles(manager, theme_);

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

  place(progress, display_, screen_, window_, gc_, &manager, 24, 240, 1232,
        20);
  progress.trough_rgb = {225, 225, 225};
  progress.bar_rgb = {52, 101, 164};
  progress.bar_insensitive_rgb = {150, 150, 150};
  progress.show_text = true;
  progress.use_text = true;
  progress.text = "ready";

  output.editable = false;
  output.wrap = false;
  output.base_rgb = theme_output_base(theme_);
  output.set_text(kWelcome);

  status.text = kReadOnly;
  // The status line repeats field texts, which show as typed.
  status.use_underline = false;

  search.clicked = [this] { run_action("search"); };
  list.clicked = [this] { run_action("list"); };
  formats.clicked = [this] { formats_action(); };
  extract.clicked = [this] { extract_gate(); };

  layout();
}

#undef TORVANE_WIDGET

void CrateseekWindow::start() {
  redraw();
  if (autostart_) run_action("search");
}

void CrateseekWindow::layout() {
  for_each_widget([this](std::string_view name, auto& w) {
    for (const LayoutRow& row : window_layout()) {
      if (name == row.widget) {
        set_rect(w, row.left.at(width_), row.top.at(height_),
                 row.right.at(width_), row.bottom.at(height_));
      }
    }
  });
}

void CrateseekWindow::redraw() {
  XClearWindow(display_, window_);
  for_each_widget([](std::string_view, auto& w) { w.draw(); });
  XFlush(display_);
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

void CrateseekWindow::run_action(const std::string& command) {
  // This state stays on screen while the core runs.
  set_progress(0.35, "searching...");
  redraw();

  const CoreFields f = fields();
  CoreOutput out = runner_.run_core(build_core_args(command, f));
  show_output(out.text.empty() ? "(no hits)" : out.text);
  set_progress(1.0, std::to_string(out.line_feeds) + " line(s) - " + command +
                        " complete");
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

// ---------------------------------------------------------------------------
// Events

void CrateseekWindow::route(const XEvent& e) {
  static constexpr EventRoute<CrateseekWindow> kRoutes[] = {
      {KeyPress, &CrateseekWindow::on_key_press},
      {ButtonPress, &CrateseekWindow::on_button_press},
      {ButtonRelease, &CrateseekWindow::on_button_release},
      {MotionNotify, &CrateseekWindow::on_motion},
      {Expose, &CrateseekWindow::on_expose},
      {ConfigureNotify, &CrateseekWindow::on_configure},
      {ClientMessage, &CrateseekWindow::on_client_message},
  };
  dispatch_event(*this, kRoutes, e);
}

void CrateseekWindow::on_key_press(const XEvent& e) {
  std::string typed;
  const KeySym keysym = lookup_key(e.xkey, typed);
  const char* buf = typed.c_str();
  if (is_return(keysym)) {
    run_action("search");
    return;
  }
  // Only the focused widget takes a key.
  auto offer = [&](auto&... w) { ((dirty |= w.on_key(keysym, buf)), ...); };
  offer(archive_field, find_field, extract_field, construct, output);
}

void CrateseekWindow::on_button_press(const XEvent& e) {
  const int x = e.xbutton.x, y = e.xbutton.y;
  const int b = static_cast<int>(e.xbutton.button);
  // The widget that takes the press has the focus alone, and the press
  // goes no further.
  auto take = [&](auto& w) {
    if (!w.on_button_press(x, y, b)) return false;
    focus_only(w, construct, archive_field, find_field, extract_field, regex,
               ignore_case, nested, binary, gate, search, list, formats,
               extract, output);
    dirty = true;
    return true;
  };
  // The construct list first, since its open list lies over the widgets
  // below it; a press anywhere else closes that list.
  const bool was_open = construct.popup_open;
  if (take(construct)) return;
  dirty |= was_open;
  take(archive_field) || take(find_field) || take(extract_field) ||
      take(regex) || take(ignore_case) || take(nested) || take(binary) ||
      take(gate) || take(search) || take(list) || take(formats) ||
      take(extract) || take(output);
}

void CrateseekWindow::on_button_release(const XEvent& e) {
  const int x = e.xbutton.x, y = e.xbutton.y;
  const int b = static_cast<int>(e.xbutton.button);
  auto release = [&](auto&... w) {
    ((dirty |= w.on_button_release(x, y, b)), ...);
  };
  release(construct, archive_field, find_field, extract_field, regex,
          ignore_case, nested, binary, gate, search, list, formats, extract);
}

void CrateseekWindow::on_motion(const XEvent& e) {
  const int x = e.xmotion.x, y = e.xmotion.y;
  // The open construct list follows the pointer, and a drag that began in
  // a field extends its selection.
  auto move = [&](auto&... w) { ((dirty |= w.on_motion(x, y)), ...); };
  move(construct, archive_field, find_field, extract_field);
}

void CrateseekWindow::on_expose(const XEvent&) { dirty = true; }

void CrateseekWindow::on_configure(const XEvent& e) {
  if (e.xconfigure.width == width_ && e.xconfigure.height == height_) return;
  width_ = e.xconfigure.width;
  height_ = e.xconfigure.height;
  layout();
  dirty = true;
}

void CrateseekWindow::on_client_message(const XEvent& e) {
  if (is_close_request(e, wm_delete_)) running = false;
}

}  // namespace torvane
