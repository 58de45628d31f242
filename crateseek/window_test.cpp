// The window against a private X server, with a stand-in for Python first
// on PATH that records the core's arguments and prints canned lines.
// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "crateseek/window.h"

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "crateseek/window_theme.h"
#include "draw/testutil.h"
#include "sys/test_support.h"
#include "toolkit/contrast.h"
#include "toolkit/event_loop.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;
using Args = std::vector<std::string>;

// Where the window's inside starts on the screen: at 60,60 behind a border
// of one pixel.
constexpr int kOrigin = 61;

// The defaulted comparison is what lets EXPECT_EQ compare two colours channel by channel.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// GoogleTest finds this operator through the argument's namespace and uses it to print the
// channels when a comparison fails, instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Reads the pixel value as 0xRRGGBB, so 0x16181D becomes (22, 24, 29). This holds only on a visual
// that keeps red in the third byte and blue in the lowest.
Rgb rgb_of(unsigned long p) {
  return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
          static_cast<int>(p & 255)};
}

// A missing variable is recorded as a failure but does not stop the caller, and the empty string
// returned keeps a null pointer from being streamed into the script.
const char* env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) {
    ADD_FAILURE() << name << " is not set";
    return "";
  }
  return v;
}

// The fixture owns one window at a time: open() makes it, the input helpers feed it events, and
// close() or the destructor takes it down. Events are built by hand and given straight to route(),
// so no pointer or keyboard is needed.
class WindowTest : public ::testing::Test {
 public:
  WindowTest()
      : bin_(make_bin()),
        path_("PATH", bin_.string() + ":/usr/bin:/bin"),
        temp_("TEMP", tmp_.path().string()),
        log_("STANDIN_LOG", (tmp_ / "runs").string()) {
    // raw_runs() iterates over this folder, and the iterator throws when it is missing, so it has
    // to exist even for a test that expects no run at all.
    fs::create_directory(tmp_ / "runs");
  }

  // Lets a test end with its window still open, also when an ASSERT left it early.
  ~WindowTest() override { close(); }

  // Runs while the constructor's members are still being set up, so it may use tmp_ but nothing
  // declared after it.
  fs::path make_bin() {
    const fs::path bin = tmp_ / "bin";
    fs::create_directory(bin);
    // The shell's exec turns the process that the window started into the interpreter itself, with
    // no shell in between. The temporary stream closes at the end of the statement, so the script
    // is complete before anything can run it.
    std::ofstream(bin / "python3")
        << "#!/bin/sh\nexec " << env("TORVANE_PYTHON") << " -I "
        << env("STANDIN_SCRIPT") << " \"$@\"\n";
    // Without the execute bits a search of PATH would pass over the file.
    chmod((bin / "python3").c_str(), 0755);
    return bin;
  }

  // Call close() before opening a second window: assigning to w ends the old object but leaves its
  // X window on the screen. The reference returned is good until close().
  CrateseekWindow& open(const WindowSettings& s = {}) {
    display = testing::test_display();
    ShellWindow shell;
    std::string err;
    EXPECT_TRUE(open_main_window(display, s, shell, err)) << err;
    window = shell.window;
    EXPECT_NE(window, 0u);
    w = std::make_unique<CrateseekWindow>(shell, s);
    // Has the server carry out the creation requests before the test goes on.
    XSync(display, False);
    return *w;
  }

  // The object goes before its X window, so whatever it frees belongs to a window that still
  // exists. The null test makes a second call do nothing, which the destructor counts on after a
  // test has closed the window itself.
  void close() {
    if (!w) return;
    w.reset();
    XDestroyWindow(display, window);
    XSync(display, False);
  }

  // The core's arguments of every run so far (without "-I" and the script).
  std::vector<Args> runs() {
    std::vector<Args> out;
    for (const Args& run : raw_runs()) {
      // Drops the two leading arguments, so {"-I", script, "list", "--", ""} becomes {"list",
      // "--", ""}. Each record must hold at least two.
      out.emplace_back(run.begin() + 2, run.end());
    }
    return out;
  }

  // Every argument the interpreter got, run by run.
  std::vector<Args> raw_runs() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(tmp_ / "runs")) {
      files.push_back(e.path());
    }
    // A directory is read in no particular order. Sorting brings back the order of the runs, as
    // long as the names of the records sort that way.
    std::sort(files.begin(), files.end());
    std::vector<Args> out;
    for (const fs::path& f : files) {
      const std::string data = testing::read_bytes(f);
      Args args;
      std::size_t start = 0;
      // Each argument ends with a NUL, the one byte an argument cannot contain, so blanks, quotes
      // and line feeds come through whole. Two NULs in a row give an empty argument, which is how
      // an empty archive field shows up.
      for (std::size_t end; (end = data.find('\0', start)) != data.npos;
           start = end + 1) {
        args.push_back(data.substr(start, end - start));
      }
      out.push_back(args);
    }
    return out;
  }

  // Hands one event to the window as the event loop does, then lets the
  // loop run until the action it started (if any) has ended.
  void deliver(const XEvent& e) {
    // Cleared first, so that the flag afterwards tells only what this event changed.
    w->dirty = false;
    w->route(e);
    if (w->dirty) w->redraw();
    // A run started by the event has ended by the time deliver() returns, so a test can look at
    // the output right after a click. Tests that need to see a run under way set hold_ first.
    settle();
  }

  // One turn of the event loop without events: the wait, then the timed
  // steps and a redraw.
  void turn() {
    // Passing the core's pipe along with the display lets output end the wait, not only X events.
    wait_for_input(display, w->loop_fd(), kLoopSleepMs);
    w->dirty = false;
    w->after_events(steady_ms());
    if (w->dirty) w->redraw();
  }

  // Turns the loop until `done` holds, for at most `ms` milliseconds;
  // returns whether it came to hold.
  template <typename F>
  bool turn_until(F done, int64_t ms = 30000) {
    // The limit is checked between turns, so the call can overrun it by the length of one turn.
    const int64_t end = steady_ms() + ms;
    while (!done() && steady_ms() < end) turn();
    // Asks once more, so a condition that came true in the last turn still counts after the time
    // is up.
    return done();
  }

  // An EXPECT, not an ASSERT: a run that does not end in time is recorded as a failure and the
  // test carries on with the window still busy.
  void settle() {
    if (!w->busy() || hold_) return;
    EXPECT_TRUE(turn_until([&] { return !w->busy(); }));
  }

  // While set, deliver() leaves a run going.
  bool hold_ = false;

  // The event does not pass through the server, so the real pointer stays where it is. Positions
  // count from the window's inside corner, and the zeroed rest of the event means no modifier is
  // held.
  void button(int type, int x, int y) {
    XEvent e{};
    e.type = type;
    e.xbutton.display = display;
    e.xbutton.window = window;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = 1;
    deliver(e);
  }

  // deliver() settles after each half, so a run that the press started would be over before the
  // release is handed in.
  void click_at(int x, int y) {
    button(ButtonPress, x, y);
    button(ButtonRelease, x, y);
  }

  // Aims at the middle of the widget's present rectangle, so it follows a resize. At the default
  // size SEARCH spans 990 to 1120 by 84 to 118, and the click lands on 1055,101.
  template <typename Widget>
  void click(const Widget& widget) {
    click_at((widget.x1 + widget.x2) / 2, (widget.y1 + widget.y2) / 2);
  }

  // The keycode comes from the server's keyboard map and names a key, not a shifted symbol, so
  // Shift or Control has to be given in `state`.
  void key(KeySym sym, unsigned state = 0) {
    XEvent e{};
    e.type = KeyPress;
    e.xkey.display = display;
    e.xkey.window = window;
    e.xkey.keycode = XKeysymToKeycode(display, sym);
    e.xkey.state = state;
    deliver(e);
  }

  // The names of the focused widgets, in list order.
  std::string focused() {
    // Two focused widgets would give "a b", so comparing with a single name also proves that no
    // other widget holds the focus.
    std::string names;
    w->for_each_widget([&](std::string_view name, auto& widget) {
      if (widget.has_focus)
        names += (names.empty() ? "" : " ") + std::string(name);
    });
    return names;
  }

  // Chooses a construct the way a user does: opens the list (unless it is
  // open), clicks a row.
  void choose_construct(const std::string& name) {
    GtkComboBoxText& c = w->construct;
    if (!c.popup_open) click(c);
    ASSERT_TRUE(c.popup_open);
    // Tries only the rows in view, as a user could not click one that is scrolled out; a name
    // further down ends in the failure below.
    for (int row = 0; row < c.max_rows; ++row) {
      if (c.items[static_cast<std::size_t>(c.popup_scroll + row)] == name) {
        // Rows are 20 pixels high and start 2 below the box, and the 10 aims at a row's middle.
        // With the box ending at 162, row 3 is clicked at 162 + 2 + 60 + 10 = 234.
        click_at(c.x1 + 20, c.y2 + 2 + 20 * row + 10);
        ASSERT_EQ(c.text, name);
        return;
      }
    }
    FAIL() << name << " is not among the rows shown";
  }

  // The request makes a round trip on the display's own connection, so drawing requested earlier
  // through it has been carried out. The window must be mapped and the point inside it, or the
  // server answers with an error.
  Rgb pixel(int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    const Rgb c = rgb_of(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return c;
  }

  // How many pixels of the rectangle are of colour c.
  int count(int x1, int y1, int x2, int y2, Rgb c) {
    XImage* image =
        XGetImage(display, window, x1, y1, static_cast<unsigned>(x2 - x1),
                  static_cast<unsigned>(y2 - y1), AllPlanes, ZPixmap);
    // The right and bottom edges are not counted. The rectangle is fetched once, so the loop costs
    // no round trip per pixel.
    int n = 0;
    for (int y = 0; y < y2 - y1; ++y) {
      for (int x = 0; x < x2 - x1; ++x) n += rgb_of(XGetPixel(image, x, y)) == c;
    }
    XDestroyImage(image);
    return n;
  }

  // The order of these members matters: the folder is made first and removed last, after the
  // environment variables that point into it.
  TempDir tmp_;
  fs::path bin_;
  ScopedEnv path_;
  ScopedEnv temp_;
  ScopedEnv log_;
  Display* display = nullptr;
  Window window = 0;
  std::unique_ptr<CrateseekWindow> w;
};

TEST_F(WindowTest, StartsWithTheDefaults) {
  CrateseekWindow& win = open();
  EXPECT_EQ(win.find_field.text, "Needle");
  EXPECT_EQ(win.archive_field.text, "");
  EXPECT_EQ(win.construct.text, "(none)");
  // "(none)" and 18 construct names.
  EXPECT_EQ(win.construct.items.size(), 19u);
  EXPECT_EQ(win.construct.items.back(), "secret-word");
  EXPECT_TRUE(win.ignore_case.active);
  EXPECT_TRUE(win.nested.active);
  EXPECT_FALSE(win.regex.active || win.binary.active || win.gate.active);
  EXPECT_EQ(win.extract_field.text, "/tmp/crateseek-extract");
  EXPECT_EQ(win.progress.text, "ready");
  // 34 is the length of the first line with its line feed; the rest of the greeting is left
  // unchecked.
  EXPECT_EQ(win.output.text.substr(0, 34), "Open an archive and press SEARCH.\n");
  EXPECT_TRUE(runs().empty());
}

// The minimum size is where the layout stops fitting, every size above it
// (sampled) fits, and the window manager is told it with the class.
TEST_F(WindowTest, MinimumSizeAndClassHints) {
  CrateseekWindow& win = open();
  const WindowSize min = win.min_size();
  // The other side is generous here, so only the missing pixel of width can make this fail to fit.
  // The next line does the same for the height.
  EXPECT_FALSE(win.fits(min.w - 1, 1600));
  EXPECT_FALSE(win.fits(min.w, min.h - 1));
  for (int w = min.w; w <= 1600; w += 17) {
    for (int h = min.h; h <= 1600; h += 13) {
      EXPECT_TRUE(win.fits(w, h)) << w << "x" << h;
    }
  }
  EXPECT_TRUE(win.fits(1280, 800));  // the default size
  // Read back from the window's property on the server, so this checks what a window manager would
  // find and not what the object believes.
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(display, window, &hints, &supplied));
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, min.w);
  EXPECT_EQ(hints.min_height, min.h);
  XClassHint cls{};
  ASSERT_TRUE(XGetClassHint(display, window, &cls));
  EXPECT_STREQ(cls.res_name, "vantor-crateseek");
  EXPECT_STREQ(cls.res_class, "Vantor-crateseek");
  // Xlib allocates both names and leaves it to the caller to free them.
  XFree(cls.res_name);
  XFree(cls.res_class);
}

TEST_F(WindowTest, ConstructAndArchiveFromTheCommandLine) {
  WindowSettings s;
  s.construct = "email";
  s.archive = "a.zip";
  s.dravex = true;
  EXPECT_EQ(open(s).construct.text, "email");
  EXPECT_TRUE(w->gate.active);
  // Needed before the second open(), which would otherwise leave the first X window behind.
  close();
  s.construct = "no-such-construct";
  // An unknown name falls back to the entry for no construct.
  EXPECT_EQ(open(s).construct.text, "(none)");
}

// Each case acts on a fresh window with the defaults, then presses a
// button (or Return), and names the core arguments it must cause.
TEST_F(WindowTest, ActionsSendTheFieldsToTheCore) {
  // The actions are plain function pointers, so their lambdas capture nothing and get the fixture
  // as an argument.
  struct Case {
    const char* name;
    void (*act)(WindowTest&);
    std::vector<Args> want;
  };
  const Case cases[] = {
      {"SEARCH with the defaults",
       [](WindowTest& t) { t.click(t.w->search); },
       {{"search", "-i", "--progress", "--", "Needle", ""}}},
      {"a construct replaces the find text, and (none) brings it back",
       [](WindowTest& t) {
         t.choose_construct("todo");
         t.click(t.w->search);
         t.choose_construct("(none)");
         t.click(t.w->search);
       },
       {{"search", "--construct", "todo", "-i", "--progress", "--", "", ""},
        {"search", "-i", "--progress", "--", "Needle", ""}}},
      {"every box flipped",
       [](WindowTest& t) {
         // Regex and binary start off, ignore_case and nested start on. One click on each
         // therefore adds -e, --binary and --no-nested and takes -i away.
         for (GtkCheckButton* b : {&t.w->regex, &t.w->ignore_case,
                                   &t.w->nested, &t.w->binary}) {
           t.click(*b);
         }
         t.w->archive_field.set_text("b.tar.gz");
         t.click(t.w->search);
       },
       {{"search", "-e", "--binary", "--no-nested", "--progress", "--",
         "Needle",
         "b.tar.gz"}}},
      {"LIST sends only --no-nested of the options",
       [](WindowTest& t) {
         // A construct, regex and binary are all set, yet the first run carries none of them; only
         // the nested box, unticked before the second, changes what LIST sends.
         t.choose_construct("for-loop");
         t.click(t.w->regex);
         t.click(t.w->binary);
         t.click(t.w->list);
         t.click(t.w->nested);
         t.click(t.w->list);
       },
       {{"list", "--progress", "--", ""},
        {"list", "--no-nested", "--progress", "--", ""}}},
      {"Return searches wherever the focus is",
       [](WindowTest& t) {
         // Puts the focus on a widget that is not a field, so the search cannot come from an
         // entry's own handling of Return.
         t.click(t.w->output);
         t.key(XK_Return);
         t.click(t.w->archive_field);
         t.key(XK_KP_Enter);
       },
       {{"search", "-i", "--progress", "--", "Needle", ""},
        {"search", "-i", "--progress", "--", "Needle", ""}}},
      {"field texts reach the core unchanged and as operands",
       [](WindowTest& t) {
         // The text starts like an option and is full of shell characters. It has to arrive as a
         // single argument, behind the "--" that ends the options.
         t.w->find_field.set_text("--overwrite \"q\" & | % 'x' $HOME;");
         t.w->archive_field.set_text("-rf");
         t.click(t.w->search);
       },
       {{"search", "-i", "--progress", "--",
         "--overwrite \"q\" & | % 'x' $HOME;",
         "-rf"}}},
      {"FORMATS runs constructs, then formats",
       [](WindowTest& t) { t.click(t.w->formats); },
       {{"constructs"}, {"formats"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that runs() holds only what this case started.
    fs::remove_all(tmp_ / "runs");
    fs::create_directory(tmp_ / "runs");
    open();
    c.act(*this);
    // Compares the whole list, so an extra run fails the case as much as a missing or reordered
    // one.
    EXPECT_EQ(runs(), c.want);
    close();
  }
}

TEST_F(WindowTest, ShowsTheCoreOutputAndProgress) {
  CrateseekWindow& win = open();
  win.archive_field.set_text("a & b.zip");
  click(win.search);
  EXPECT_EQ(win.output.text, "canned: search\ncanned line 2\ncanned warning\n");
  // The view stays at the start of the output instead of following its end.
  EXPECT_EQ(win.output.cursor, 0);
  EXPECT_EQ(win.output.top_line, 0);
  EXPECT_EQ(win.progress.fraction, 1.0);
  EXPECT_EQ(win.progress.text, "3 line(s) - search complete");
  EXPECT_EQ(win.status.text,
            "archive: a & b.zip   pattern: Needle   construct: (none)");
  EXPECT_FALSE(win.status.use_underline);  // "&" shows as typed

  // The constructs run first but are shown last: their output is kept until that of the second run
  // has arrived.
  click(win.formats);
  EXPECT_EQ(win.output.text,
            "canned: formats\ncanned line 2\ncanned warning\n"
            "\nconstructs:\n"
            "canned: constructs\ncanned line 2\ncanned warning\n");
  EXPECT_EQ(win.progress.text, "formats");
  EXPECT_EQ(win.status.text,
            "archive: a & b.zip   pattern: Needle   construct: (none)");

  // The core's exit status decides how the run is reported: nothing found
  // is not complete, an error says so.
  {
    // Status 0 counts as complete, 1 as nothing found and 2 as an error. The count of lines is
    // still given for 1, while the error text replaces it for 2.
    ScopedEnv status("STANDIN_STATUS", "1");
    click(win.search);
    EXPECT_EQ(win.progress.text, "3 line(s) - search found nothing");
  }
  {
    ScopedEnv status("STANDIN_STATUS", "2");
    click(win.search);
    EXPECT_EQ(win.progress.text, "error: search failed (exit status 2)");
  }

  // A run without output shows a placeholder in the view, and that placeholder is not counted: the
  // progress text says 0 lines.
  ScopedEnv silent("STANDIN_SILENT", "1");
  click(win.list);
  EXPECT_EQ(win.output.text, "(no hits)");
  EXPECT_EQ(win.progress.text, "0 line(s) - list complete");
}

TEST_F(WindowTest, SaysSoWhenPythonCannotStart) {
  CrateseekWindow& win = open();
  // Changed after the window has opened, so the test also shows that python3 is looked up when the
  // action starts.
  ScopedEnv path("PATH", (tmp_ / "nowhere").string());
  click(win.search);
  EXPECT_EQ(win.output.text,
            "Python 3 is needed for archives (python3 was not found)");
  EXPECT_EQ(win.progress.text, "error: search could not run");
  // The bar ends full after a failed start as well, so a full bar alone does not mean success.
  EXPECT_EQ(win.progress.fraction, 1.0);
}

TEST_F(WindowTest, KeepsOnlyTheFirstFourMebibytes) {
  CrateseekWindow& win = open();
  ScopedEnv bytes("STANDIN_BYTES", std::to_string(6 << 20));
  click(win.search);
  // 4 << 20 is 4194304 bytes; the 200 more leave room for the note about the cut.
  EXPECT_LT(win.output.text.size(), (4u << 20) + 200);
  EXPECT_NE(win.output.text.find("[output cut: only the first 4 MiB"),
            std::string::npos);
  // 6 << 20 is 6291456 bytes, in lines of 100 bytes 62914 whole ones. The count thus covers the
  // lines that were dropped from the view too.
  EXPECT_EQ(win.progress.text,
            std::to_string((6 << 20) / 100) + " line(s) - search complete");
  EXPECT_NE(win.status.text.find("output cut"), std::string::npos);
}

TEST_F(WindowTest, WritesTheScriptOnceAndLeavesNothingBehind) {
  CrateseekWindow& win = open();
  click(win.search);
  click(win.list);
  const std::vector<Args> raw = raw_runs();
  // An ASSERT, because the lines below index both runs.
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0][0], "-I");
  // Both runs read the one script from the descriptor they inherit; its
  // file is gone from the temporary directory while the window lives.
  EXPECT_TRUE(raw[0][1].starts_with("/dev/fd/")) << raw[0][1];
  EXPECT_EQ(raw[1][1], raw[0][1]);
  for (const auto& e : fs::directory_iterator(tmp_.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with("vantor-crateseek-"))
        << e.path();
  close();
}

TEST_F(WindowTest, ExtractIsGatedAndChecksItsFolder) {
  CrateseekWindow& win = open();
  const fs::path out = tmp_ / "out";
  win.extract_field.set_text(out.string());
  click(win.extract);
  // No run and no folder: the refusal comes before anything is written.
  EXPECT_TRUE(runs().empty());
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(win.output.text,
            "dravex is OFF - nothing extracted.\n\nTick the dravex checkbox "
            "to allow EXTRACT to write matching members to the Extract-to "
            "folder. Search and list are always read-only.");
  EXPECT_EQ(win.progress.text, "dravex off - extract refused");
  EXPECT_EQ(win.progress.fraction, 0.0);
  EXPECT_EQ(win.status.text, "dravex checkbox gates extraction (opt-in write)");

  click(win.gate);
  fs::create_directory(tmp_ / "elsewhere");
  // The link leads to a real folder, so the refusal can only be due to the link itself and not to
  // a missing target.
  fs::create_symlink(tmp_ / "elsewhere", tmp_ / "link");
  win.extract_field.set_text((tmp_ / "link").string());
  click(win.extract);
  EXPECT_TRUE(runs().empty());
  EXPECT_NE(win.output.text.find("is a symbolic link - nothing extracted"),
            std::string::npos)
      << win.output.text;
  EXPECT_EQ(win.progress.text, "extract folder refused");

  win.extract_field.set_text(out.string());
  click(win.extract);
  // This is the only run recorded so far, which shows again that neither refused click reached the
  // core.
  EXPECT_EQ(runs(), (std::vector<Args>{{"extract", "-i", "--extract",
                                        out.string(), "--progress", "--",
                                        "Needle", ""}}));
  struct stat st;
  // lstat does not follow a link, so the mode is that of the entry itself. The folder did not
  // exist earlier in the test, so its 0700, open to the owner alone, was set when the action made
  // it.
  ASSERT_EQ(lstat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(WindowTest, APressTakesTheFocusFromEveryOtherWidget) {
  CrateseekWindow& win = open();
  click(win.archive_field);
  click(win.find_field);
  key(XK_z);
  // The key goes to the field pressed last, and at the end of its text.
  EXPECT_EQ(win.find_field.text, "Needlez");
  EXPECT_EQ(win.archive_field.text, "");
  EXPECT_FALSE(win.archive_field.has_focus);
  click(win.construct);  // opens the list
  // Closing the list leaves the focus on the box, which the Down key below depends on.
  click(win.construct);  // and closes it again
  EXPECT_FALSE(win.find_field.has_focus);
  key(XK_Down);  // the focused list steps to the next item
  EXPECT_EQ(win.construct.text, "todo");
  EXPECT_EQ(win.find_field.text, "Needlez");
}

// The first field has the focus at start; Tab walks the controls in
// reading order; the shortcuts do what the table says; Enter presses a
// focused button and searches from anywhere else.
TEST_F(WindowTest, TheKeyboardAloneDrivesTheWindow) {
  CrateseekWindow& win = open();
  EXPECT_EQ(focused(), "archive_field");
  key(XK_a);
  EXPECT_EQ(win.archive_field.text, "a");
  const char* const order[] = {
      "search", "list",    "find_field", "construct", "formats",
      "extract", "regex",  "ignore_case", "nested",   "binary",
      "extract_field", "gate", "output", "archive_field"};
  // Fourteen steps, the last of which wraps from the output view to the field where the walk
  // began. Cancel has no stop here, as no run is going.
  for (const char* want : order) {
    key(XK_Tab);
    EXPECT_EQ(focused(), want);
  }
  key(XK_Tab, ShiftMask);
  EXPECT_EQ(focused(), "output");

  key(XK_f, ControlMask);
  EXPECT_EQ(focused(), "find_field");
  // Anchor at 0 and cursor at 6 mean that the shortcut selects the whole text, so typing would
  // replace it.
  EXPECT_EQ(win.find_field.anchor, 0);
  EXPECT_EQ(win.find_field.cursor, 6);  // "Needle"
  key(XK_l, ControlMask);
  EXPECT_EQ(focused(), "archive_field");

  key(XK_Tab);  // SEARCH
  key(XK_Tab);  // LIST
  // With LIST focused, Return presses that button, while F5 on the next line searches although
  // LIST still has the focus.
  key(XK_Return);
  key(XK_F5);
  key(XK_Tab);  // find_field
  key(XK_Return);
  key(XK_Tab);  // the construct list: Enter opens it, Esc closes it
  key(XK_Return);
  EXPECT_TRUE(win.construct.popup_open);
  key(XK_Escape);
  EXPECT_FALSE(win.construct.popup_open);
  // From the construct list the three steps pass FORMATS and EXTRACT and end on the box.
  for (int i = 0; i < 3; ++i) key(XK_Tab);  // the Regex box
  ASSERT_EQ(focused(), "regex");
  // Ticked only after the runs, so the expected searches below carry no -e.
  key(XK_space);
  EXPECT_TRUE(win.regex.active);
  const Args search = {"search", "-i", "--progress", "--", "Needle", "a"};
  EXPECT_EQ(runs(), (std::vector<Args>{
                        {"list", "--progress", "--", "a"}, search, search}));
}

// The window as the core's child sees it at its start: the busy state is
// drawn, the bar empty and the action buttons greyed.
TEST_F(WindowTest, ShowsTheStateOfARunWhileTheCoreWorks) {
  CrateseekWindow& win = open();
  const fs::path shot = tmp_ / "screen.rgb";
  ScopedEnv snapshot("STANDIN_SNAPSHOT", shot.string());
  click(win.search);
  const std::string screen = testing::read_bytes(shot);
  const int screen_w = DisplayWidth(display, DefaultScreen(display));
  // Three bytes per pixel and no header. The check also protects the indexing below from a short
  // or missing file.
  ASSERT_EQ(screen.size(), static_cast<std::size_t>(screen_w) * 3 *
                               DisplayHeight(display, DefaultScreen(display)));
  const auto count_row = [&](int y, Rgb c) {
    int n = 0;
    for (int x = 0; x < screen_w; ++x) {
      // kOrigin turns a row of the window into a row of the screen. The bytes are read as unsigned
      // because a plain char may be signed, and 140 would then come out negative.
      const auto* p = reinterpret_cast<const unsigned char*>(
          &screen[(static_cast<std::size_t>(kOrigin + y) * screen_w + x) * 3]);
      n += Rgb{p[0], p[1], p[2]} == c;
    }
    return n;
  };
  EXPECT_EQ(count_row(win.progress.y1 + 2, Rgb{52, 101, 164}), 0);
  // SEARCH's caption is drawn greyed, Cancel's is not.
  const Rgb grey{140, 140, 140};
  const int caption = (win.search.y1 + win.search.y2) / 2;
  EXPECT_GT(count_row(caption, grey), 0);
}

// Output streams into the view while the core runs, its matches marked and
// its progress on the bar; Esc stops the core and what it started at once.
TEST_F(WindowTest, StreamsTheOutputAndEscStopsTheWholeGroup) {
  CrateseekWindow& win = open();
  const fs::path stream = tmp_ / "stream";
  // The lines that begin with \x1e steer the window and must not show in the view. The first
  // reports 3 members, 1048576 bytes and 1 of 2 archives. The mark covers bytes 21 to 27 of the
  // text after it: "a.zip!x.txt:1:5: the " is 21 bytes long and "Needle" is 6.
  std::ofstream(stream)
      << "\x1eprogress\t3\t1048576\t1\t2\n"
      << "\x1emark\t21\t27\n"
      << "a.zip!x.txt:1:5: the Needle is here\n"
      << "second line\n";
  const fs::path pids = tmp_ / "pids";
  ScopedEnv out("STANDIN_STREAM", stream.string());
  ScopedEnv hang("STANDIN_HANG", pids.string());
  hold_ = true;
  click(win.search);
  ASSERT_TRUE(win.busy());
  // Waits for the text and for the process ids, as the two can arrive in either order. The file's
  // existence is tested first because file_size throws on a missing one.
  ASSERT_TRUE(turn_until([&] {
    return win.output.text.find("second line\n") != std::string::npos &&
           fs::exists(pids) && fs::file_size(pids) > 0;
  }));
  EXPECT_EQ(win.output.text,
            "a.zip!x.txt:1:5: the Needle is here\nsecond line\n");
  ASSERT_EQ(win.output.marks.size(), 1u);
  EXPECT_EQ(win.output.text.substr(win.output.marks[0].start, 6), "Needle");
  EXPECT_EQ(win.output.marks[0].style, "match");
  // 1 of 2 archives done; the bar follows the archives, not the members or bytes.
  EXPECT_EQ(win.progress.fraction, 0.5);
  EXPECT_EQ(win.progress.text, "searching... 1/2 archives, 3 members, 1.0 MB");
  EXPECT_TRUE(win.cancel.sensitive);
  EXPECT_FALSE(win.search.sensitive || win.list.sensitive ||
               win.formats.sensitive || win.extract.sensitive);
  click(win.list);  // greyed: nothing more runs
  EXPECT_EQ(runs().size(), 1u);

  pid_t core = 0, child = 0;
  // The core's own id comes first, then that of the process it started, which has to end as well.
  std::ifstream(pids) >> core >> child;
  const int64_t start = steady_ms();
  key(XK_Escape);
  EXPECT_TRUE(turn_until([&] { return !win.busy(); }, 5000));
  // Tighter than the 5 seconds allowed above, so a slow stop is reported as slow and not as a run
  // that did not end.
  EXPECT_LT(steady_ms() - start, 1000);
  // Only the two lines of text are counted, not the steering lines.
  EXPECT_EQ(win.progress.text, "2 line(s) - search cancelled");
  EXPECT_TRUE(win.search.sensitive);
  EXPECT_FALSE(win.cancel.sensitive);
  // Nothing of the group is left (an ended child of the reaped core is
  // the system's to reap).
  for (pid_t pid : {core, child}) {
    // The state letter follows the name's closing bracket, so ") Z " marks a process that has
    // ended but is not yet reaped. A file that cannot be read means the process is gone
    // altogether.
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    const bool gone = turn_until([&] {
      std::ifstream f(stat);
      std::string line;
      return !std::getline(f, line) ||
             line.find(") Z ") != std::string::npos;
    }, 2000);
    EXPECT_TRUE(gone) << pid;
  }
  // The text streamed in stays, with its mark.
  EXPECT_EQ(win.output.marks.size(), 1u);
}

// A core that says nothing for long is reported, and one killed from
// outside ends the run with an error; the window stays usable.
TEST_F(WindowTest, ASilentCoreIsToldAndAKilledOneReported) {
  CrateseekWindow& win = open();
  // Lowered from 60000 so the notice comes after one second; the expected text gives the same
  // figure in seconds.
  win.quiet_notice_ms = 1000;
  const fs::path pids = tmp_ / "pids";
  ScopedEnv hang("STANDIN_HANG", pids.string());
  ScopedEnv silent("STANDIN_SILENT", "1");
  hold_ = true;
  click(win.search);
  // The notice is due to the passing of time alone: no event is sent while the loop turns.
  ASSERT_TRUE(turn_until([&] {
    return win.status.text.find("printed nothing") != std::string::npos;
  }));
  EXPECT_EQ(win.status.text,
            "the core has printed nothing for 1 s - it may still be reading; "
            "Cancel or Esc stops it");
  ASSERT_TRUE(turn_until([&] { return fs::file_size(pids) > 0; }));
  pid_t core = 0;
  std::ifstream(pids) >> core;
  // Kills the core behind the window's back, so the run must end as an error and not as cancelled,
  // the word kept for a stop that the window asked for.
  ASSERT_EQ(::kill(core, SIGKILL), 0);
  EXPECT_TRUE(turn_until([&] { return !win.busy(); }, 5000));
  EXPECT_EQ(win.progress.text,
            "error: search was ended from outside (signal 9)");
  // From here on a click waits for its run again.
  hold_ = false;
  ScopedEnv quick("STANDIN_HANG", "");
  click(win.search);
  EXPECT_EQ(win.progress.text, "0 line(s) - search complete");
}

TEST_F(WindowTest, ThemesColourTheWindow) {
  struct Case {
    const char* theme;
    Rgb window, output, face, text;
  };
  // An unknown theme name is expected to look exactly like "dark".
  const Case cases[] = {
      {"dark", {22, 24, 29}, {24, 26, 33}, {38, 41, 50}, {140, 200, 255}},
      {"no-such-theme", {22, 24, 29}, {24, 26, 33}, {38, 41, 50},
       {140, 200, 255}},
      {"ocean", {22, 24, 29}, {24, 26, 33}, {18, 42, 58}, {120, 220, 255}},
      {"sunset", {22, 24, 29}, {24, 26, 33}, {58, 32, 28}, {255, 180, 110}},
      {"light", {242, 243, 245}, {255, 255, 255}, {225, 225, 225},
       {20, 20, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme);
    WindowSettings s;
    s.theme = c.theme;
    CrateseekWindow& win = open(s);
    EXPECT_EQ(win.manager.styles.front().name, "default");
    // The "dark" style is registered for every case here but "light".
    EXPECT_EQ(win.manager.find_style_index("dark") < 0,
              std::string(c.theme) == "light");
    win.start();
    XSync(display, False);
    // The point 8,8 lies above and to the left of all widgets, so it shows the bare window. The
    // next one, 700,600, is inside the output view but far below its first lines.
    EXPECT_EQ(pixel(8, 8), c.window);
    EXPECT_EQ(pixel(700, 600), c.output);
    EXPECT_EQ(pixel(win.search.x1 + 8, win.search.y1 + 8), c.face);
    // Asks only for more than 20 pixels of the exact text colour, so the check does not depend on
    // the font's shapes.
    EXPECT_GT(count(win.title.x1, win.title.y1, 600, win.title.y2, c.text), 20);
    EXPECT_GT(count(win.output.x1, win.output.y1, 600, win.output.y1 + 40,
                    c.text),
              20);
    // A marked match and the bar's text read as well as the rest.
    const FieldColours colours = theme_field_colours(c.theme);
    const Srgb text{c.text.r, c.text.g, c.text.b};
    // 4.5 is the contrast that WCAG level AA asks of normal text.
    EXPECT_GE(contrast_ratio(text, colours.match), 4.5);
    EXPECT_GE(contrast_ratio(text, colours.trough), 4.5);
    EXPECT_GE(win.manager.find_style_index("match"), 0);
    close();
  }
}

TEST_F(WindowTest, TheOpenConstructListLiesOverTheRest) {
  CrateseekWindow& win = open();
  win.start();
  click(win.construct);
  ASSERT_TRUE(win.construct.popup_open);
  XSync(display, False);
  // The list's seventh row lies over the output view.
  const int y = win.construct.y2 + 2 + 6 * 20 + 10;
  // Checks the premise before the pixel is read: the box ends at 162, so y is 162 + 2 + 120 + 10 =
  // 294, below the view's top at 272.
  ASSERT_GT(y, win.output.y1 + 4);
  const Srgb popup = theme_field_colours(WindowSettings{}.theme).popup;
  // Three pixels in from the left edge, clear of the item's text.
  EXPECT_EQ(pixel(win.construct.x1 + 3, y), (Rgb{popup.r, popup.g, popup.b}));
  // A press on a row chooses it and reaches nothing underneath.
  choose_construct("for-loop");
  EXPECT_FALSE(win.construct.popup_open);
  // The rows are clicked at x 762, which is within the output view and within the Binary box, so a
  // press that fell through could show on either.
  EXPECT_FALSE(win.output.has_focus);
  EXPECT_FALSE(win.binary.active);
}

TEST_F(WindowTest, ResizingMovesAndStretchesTheLaidOutWidgets) {
  struct Rect {
    int x1, y1, x2, y2;
    bool operator==(const Rect&) const = default;
  };
  // Widget, and its rectangle for a window of W x H.
  struct Expect {
    const char* name;
    Rect (*at)(int W, int H);
  };
// Takes a position and a size; both arguments of the lambda stay unnamed because the rectangle
// ignores the window.
#define FIXED(n, x, y, w, h) \
  {n, [](int, int) { return Rect{x, y, x + w, y + h}; }}
// Takes the four edges as expressions. W and H in them bind to the lambda's parameters, and the
// casts to void keep a row that uses only one of the two from raising a warning.
#define LAID(n, x1, y1, x2, y2) \
  {n, [](int W, int H) { (void)W, (void)H; return Rect{x1, y1, x2, y2}; }}
  // The numbers are written out again rather than read from window_layout(), so a slip in that
  // table shows up as a difference.
  const Expect expects[] = {
      LAID("title", 24, 16, W - 24, 50),
      LAID("subtitle", 24, 50, W - 24, 72),
      FIXED("archive_caption", 24, 88, 150, 24),
      LAID("archive_field", 180, 84, W - 300, 118),
      FIXED("find_caption", 24, 132, 150, 24),
      FIXED("find_field", 180, 128, 430, 34),
      FIXED("construct_caption", 630, 132, 110, 24),
      FIXED("construct", 742, 128, 198, 34),
      FIXED("regex", 180, 176, 110, 26),
      FIXED("ignore_case", 300, 176, 150, 26),
      FIXED("nested", 460, 176, 170, 26),
      FIXED("binary", 640, 176, 150, 26),
      FIXED("gate", 180, 206, 300, 26),
      FIXED("gate_hint", 490, 208, 620, 22),
      LAID("search", W - 290, 84, W - 160, 118),
      LAID("list", W - 150, 84, W - 20, 118),
      LAID("formats", W - 290, 128, W - 160, 162),
      LAID("extract", W - 150, 128, W - 20, 162),
      LAID("extract_caption", W - 450, 176, W - 350, 202),
      LAID("extract_field", W - 340, 174, W - 20, 204),
      LAID("progress", 24, 240, W - 134, 260),
      LAID("cancel", W - 124, 236, W - 24, 264),
      LAID("output", 24, 272, W - 24, H - 54),
      LAID("status", 24, H - 44, W - 24, H - 20),
  };
#undef FIXED
#undef LAID
  CrateseekWindow& win = open();
  // Ends at the size it began with, which shows that the layout follows from the size alone and
  // not from the sizes before it.
  const int sizes[][2] = {{1280, 800}, {900, 600}, {1700, 1000}, {1280, 800}};
  for (const auto& size : sizes) {
    const int W = size[0], H = size[1];
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
    XResizeWindow(display, window, static_cast<unsigned>(W),
                  static_cast<unsigned>(H));
    // Brings the events caused by the resize into the queue, so the loop below does not stop
    // before they have arrived.
    XSync(display, False);
    bool configured = false;
    while (XPending(display) > 0) {
      XEvent e;
      XNextEvent(display, &e);
      configured |= e.type == ConfigureNotify;
      deliver(e);
    }
    // The first size is the one the window already has, so no ConfigureNotify need come for it.
    EXPECT_TRUE(configured || (W == 1280 && H == 800));
    std::size_t seen = 0;
    win.for_each_widget([&](std::string_view name, auto& widget) {
      for (const Expect& e : expects) {
        if (name != e.name) continue;
        ++seen;
        EXPECT_EQ((Rect{widget.x1, widget.y1, widget.x2, widget.y2}),
                  e.at(W, H))
            << name;
      }
    });
    // An expected name that no widget bears would be skipped without a word in the loop above; the
    // count catches it.
    EXPECT_EQ(seen, std::size(expects));
  }
}

TEST_F(WindowTest, ClosesOnTheWindowManagersRequest) {
  CrateseekWindow& win = open();
  XEvent e{};
  e.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.format = 32;
  // Some other atom in the first data word must leave the window running, so the close below is
  // due to the atom and not to the type of the event.
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "OTHER", False));
  win.route(e);
  EXPECT_TRUE(win.running);
  e.xclient.data.l[0] =
      static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  win.route(e);
  EXPECT_FALSE(win.running);
}

}  // namespace
}  // namespace torvane
