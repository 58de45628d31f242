// Accept and undo on the window object: real scans of small fixture trees,
// real applies with backups in a scratch working directory.
// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/testutil.h"
#include "app/window.h"
#include "archive/runner.h"
#include "engine/edit/history.h"
#include "sys/test_support.h"

namespace fs = std::filesystem;

namespace torvane {
namespace {

using testing::click;
using testing::collect;
using testing::key_event;
using testing::read_bytes;
using testing::TestWindow;
using testing::write_bytes;

// Two matches here and one in kB, with a "keep" line that must survive: accepting everything
// therefore reports 3 replacements in 2 files.
const std::string kA = "hello a1\nkeep\nhello a2\n";
const std::string kB = "say hello\n";

// A tree of two files, a working directory and a state directory for the
// backups.
class Fixture {
 public:
  Fixture() : cwd_(work()), state_("XDG_STATE_HOME", (tmp_ / "state").string()) {}
  fs::path backup_home() const { return tmp_ / "state" / "torvane" / "backups"; }
  fs::path a() const { return tree() / "a.txt"; }
  fs::path b() const { return tree() / "b.txt"; }
  fs::path tree() const { return tmp_ / "tree"; }
  static fs::path make(const testing::TempDir& t) {
    fs::create_directories(t / "tree");
    fs::create_directories(t / "work");
    write_bytes(t / "tree" / "a.txt", kA);
    write_bytes(t / "tree" / "b.txt", kB);
    return t / "work";
  }

 private:
  fs::path work() { return make(tmp_); }
  testing::TempDir tmp_;
  testing::ScopedChdir cwd_;
  testing::ScopedEnv state_;
};

StartOptions start_on(const fs::path& root, int tab) {
  StartOptions s;
  s.root = root.string();
  s.tab = Tab{tab};
  s.find = "hello";
  s.repl = "bye";
  return s;
}

// Repeats the text held in the unnamed namespace of accept.cpp, which cannot be reached from here;
// the two must be changed together.
constexpr const char* kStale =
    "preview is stale - rescanning live, ACCEPT again when preview settles";

TEST(Accept, StalePreviewsAreNeverWritten) {
  struct Case {
    const char* what;
    // Makes the preview stale after a first result is on screen.
    std::function<void(TorvaneWindow&, Display*)> spoil;
    bool scans;  // the refused accept starts a scan
  };
  auto type = [](TorvaneWindow& w, Display* d) {
    click(w, w.find_entry);
    w.route(key_event(d, XK_1));
  };
  const Case cases[] = {
      {"inside the debounce",
       [&](TorvaneWindow& w, Display* d) {
         type(w, d);
         w.after_events(1000);  // armed, not due
       },
       true},
      {"while scanning", [](TorvaneWindow& w, Display*) { w.start_scan(); },
       true},
      {"after Cancel",
       [&](TorvaneWindow& w, Display* d) {
         type(w, d);
         w.after_events(1000);
         w.start_scan();
         click(w, w.cancel_button);
         collect(w);
       },
       true},
      {"Live off after an edit",
       [&](TorvaneWindow& w, Display* d) {
         click(w, w.live_check);
         type(w, d);
         w.after_events(1000);
       },
       true},
      {"tab 1 has nothing to accept",
       [](TorvaneWindow& w, Display*) { w.switch_tab(Tab{1}); collect(w); },
       true},
  };
  for (const Case& c : cases) {
    Fixture f;
    TestWindow tw(start_on(f.tree(), 2));
    TorvaneWindow& w = tw.window();
    collect(w);
    ASSERT_EQ(w.groups.size(), 2u) << c.what;
    c.spoil(w, tw.display());
    const int64_t gen = w.scan_gen;
    w.accept(false);
    testing::finish_write(w);
    EXPECT_EQ(w.status_label.text, kStale) << c.what;
    EXPECT_EQ(w.scan_gen != gen, c.scans) << c.what;
    collect(w);
    EXPECT_EQ(read_bytes(f.a()), kA) << c.what;
    EXPECT_EQ(read_bytes(f.b()), kB) << c.what;
    EXPECT_TRUE(w.undo_steps.empty()) << c.what;
  }
}

TEST(Accept, AcceptAfterTheResultThenUndoTwice) {
  Fixture f;
  TestWindow tw(start_on(f.tree(), 2));
  TorvaneWindow& w = tw.window();
  // Before the debounce: stale, and a scan.
  click(w, w.find_entry);
  w.route(key_event(tw.display(), XK_End));
  w.route(key_event(tw.display(), XK_BackSpace));
  w.route(key_event(tw.display(), XK_o));
  w.after_events(1000);
  click(w, w.accept_button);
  testing::finish_write(w);
  EXPECT_EQ(w.status_label.text, kStale);
  // The rescan stands in for the pending one: no second scan when it is
  // due.
  EXPECT_EQ(w.debounce.deadline_ms, -1);
  collect(w);
  const int64_t gen = w.scan_gen;
  w.after_events(1300);
  EXPECT_EQ(w.scan_gen, gen);
  // After the result: applied.
  click(w, w.accept_button);
  testing::finish_write(w);
  EXPECT_EQ(w.status_label.text.rfind(
                "ACCEPTED 3 replacement(s) in 2 file(s); backup " +
                    (f.backup_home() / ".torvane-backup-").string(),
                0),
            0u)
      << w.status_label.text;
  EXPECT_EQ(w.preview_view.text.find("\n\nRescanning live preview...\n") !=
                std::string::npos,
            true);
  EXPECT_EQ(read_bytes(f.a()), "bye a1\nkeep\nbye a2\n");
  EXPECT_EQ(read_bytes(f.b()), "say bye\n");
  ASSERT_EQ(w.undo_steps.size(), 1u);
  const std::string backup = w.undo_steps.back().backup_dir;
  collect(w);
  click(w, w.tool_buttons[6]);
  testing::finish_write(w);
  EXPECT_EQ(read_bytes(f.a()), kA);
  EXPECT_EQ(read_bytes(f.b()), kB);
  const std::string status = w.status_label.text;
  EXPECT_EQ(status.rfind("Undo: restored 2 file(s) from " + backup, 0), 0u)
      << status;
  EXPECT_NE(status.find("files as they were: "), std::string::npos) << status;
  EXPECT_TRUE(w.undo_steps.empty());
  collect(w);
  click(w, w.tool_buttons[6]);
  testing::finish_write(w);
  EXPECT_EQ(w.status_label.text, "nothing to undo");
  // The accept's backup and the undo's are in the state directory; none is
  // in the start folder.
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(f.backup_home()))
    n += e.path().parent_path() == f.backup_home();
  EXPECT_EQ(n, 2u);
  EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

// Accepts hello -> bye, then bye -> ciao, each after its scan.
void accept_twice(TorvaneWindow& w) {
  w.accept(false);
  testing::finish_write(w);
  collect(w);
  w.find_entry.set_text("bye");
  w.repl_entry.set_text("ciao");
  w.start_scan();
  collect(w);
  w.accept(false);
  testing::finish_write(w);
  collect(w);
}

// Undo takes the accepts back newest first, each naming what it undid.
TEST(Accept, UndoStepsBackThroughEveryAccept) {
  Fixture f;
  TestWindow tw(start_on(f.tree(), 2));
  TorvaneWindow& w = tw.window();
  collect(w);
  const std::string contents[][2] = {
      {kA, kB}, {"bye a1\nkeep\nbye a2\n", "say bye\n"},
      {"ciao a1\nkeep\nciao a2\n", "say ciao\n"}};
  accept_twice(w);
  ASSERT_EQ(w.undo_steps.size(), 2u);
  EXPECT_EQ(read_bytes(f.a()), contents[2][0]);
  for (int step : {1, 0}) {
    const std::string backup = w.undo_steps.back().backup_dir;
    click(w, w.tool_buttons[6]);
    testing::finish_write(w);
    EXPECT_EQ(read_bytes(f.a()), contents[step][0]) << step;
    EXPECT_EQ(read_bytes(f.b()), contents[step][1]) << step;
    EXPECT_TRUE(w.status_label.text.starts_with(
        "Undo: restored 2 file(s) from " + backup + ", the accept of "))
        << w.status_label.text;
    EXPECT_NE(w.status_label.text.find("(3 replacement(s))"),
              std::string::npos)
        << w.status_label.text;
    collect(w);
  }
  click(w, w.tool_buttons[6]);
  testing::finish_write(w);
  EXPECT_EQ(w.status_label.text, "nothing to undo");
}

// A file edited after the accept is kept by the first Undo click and
// overwritten by a second one, its edits saved first; anything else in
// between forgets the second click.
TEST(Accept, UndoKeepsAFileChangedSinceTheAcceptUntilASecondClick) {
  struct Case {
    const char* what;
    // Done between the two Undo clicks.
    std::function<void(TorvaneWindow&, Display*)> between;
    bool overwritten;  // the second click overwrote b.txt
    size_t saved;      // backups that hold the edit of b.txt at the end
  };
  const Case cases[] = {
      {"a second click", [](TorvaneWindow&, Display*) {}, true, 2},
      {"a key first",
       [](TorvaneWindow& w, Display* d) {
         click(w, w.find_entry);
         w.route(key_event(d, XK_End));
       },
       false, 2},
      {"another button first",
       [](TorvaneWindow& w, Display*) { click(w, w.preview_now_button); },
       false, 2},
      // The accept rewrites a.txt alone, and its undo saves that alone.
      {"an accept first",
       [](TorvaneWindow& w, Display*) { w.accept(false); testing::finish_write(w); },
       false, 1},
  };
  for (const Case& c : cases) {
    Fixture f;
    TestWindow tw(start_on(f.tree(), 2));
    TorvaneWindow& w = tw.window();
    collect(w);
    w.accept(false);
    testing::finish_write(w);
    collect(w);
    write_bytes(f.b(), "edited later\n");
    click(w, w.tool_buttons[6]);
    testing::finish_write(w);
    EXPECT_EQ(read_bytes(f.a()), kA) << c.what;
    EXPECT_EQ(read_bytes(f.b()), "edited later\n") << c.what;
    EXPECT_EQ(w.tool_buttons[6].text, "Undo: overwrite?") << c.what;
    EXPECT_TRUE(w.status_label.text.starts_with(
        "Undo: kept 1 file(s) changed since the accept (" + f.b().string() +
        ") - click Undo again"))
        << c.what << ": " << w.status_label.text;
    EXPECT_NE(w.preview_view.text.find("Kept (changed since the accept): 1 "
                                       "file(s)\n  " +
                                       f.b().string() + "\n"),
              std::string::npos)
        << c.what << ": " << w.preview_view.text;
    EXPECT_EQ(w.undo_steps.size(), 1u) << c.what;
    collect(w);
    c.between(w, tw.display());
    EXPECT_EQ(w.tool_buttons[6].text, c.overwritten ? "Undo: overwrite?" : "Undo")
        << c.what;
    collect(w);
    click(w, w.tool_buttons[6]);
    testing::finish_write(w);
    EXPECT_EQ(read_bytes(f.b()), c.overwritten ? kB : "edited later\n")
        << c.what;
    EXPECT_EQ(w.undo_steps.empty(), c.overwritten) << c.what;
    collect(w);
    // Every undo saved the edit first.
    size_t saved = 0;
    for (const auto& d : fs::directory_iterator(f.backup_home()))
      for (const auto& e : fs::directory_iterator(d.path()))
        saved += read_bytes(e.path()) == "edited later\n";
    EXPECT_EQ(saved, c.saved) << c.what;
  }
}

// After a restart, Undo takes the accepts that the history holds for
// torvane on the same Path, and none that the console undid since.
TEST(Accept, AWindowOnTheSamePathUndoesTheAcceptsOfTheOneBefore) {
  Fixture f;
  std::string first;
  {
    TestWindow tw(start_on(f.tree(), 2));
    TorvaneWindow& w = tw.window();
    collect(w);
    accept_twice(w);
    ASSERT_EQ(w.undo_steps.size(), 2u);
    first = w.undo_steps.front().backup_dir;
  }
  // The console undid the newest meanwhile.
  {
    TestWindow tw(start_on(f.tree(), 2));
    TorvaneWindow& w = tw.window();
    ASSERT_EQ(w.undo_steps.size(), 2u);
    std::string err;
    ASSERT_TRUE(record_undo("torvane-console", w.undo_steps.back().backup_dir,
                            err))
        << err;
    write_bytes(f.a(), "bye a1\nkeep\nbye a2\n");
    write_bytes(f.b(), "say bye\n");
    collect(w);
    click(w, w.tool_buttons[6]);
    testing::finish_write(w);
    EXPECT_TRUE(w.status_label.text.starts_with("Undo: restored 2 file(s) from " +
                                                first))
        << w.status_label.text;
    EXPECT_EQ(read_bytes(f.a()), kA);
    EXPECT_EQ(read_bytes(f.b()), kB);
    collect(w);
  }
  // A window on another Path has nothing of these to undo.
  TestWindow tw(start_on(f.a(), 2));
  EXPECT_TRUE(tw.window().undo_steps.empty());
  collect(tw.window());
}

TEST(Accept, SelectedOnlyAllAndConflicts) {
  struct Case {
    const char* what;
    bool selected_only;
    bool untick_b;  // the file row of b.txt unticked in the list
    int edit;       // files edited on disk after the scan (a, then b)
    const char* a_after;
    const char* b_after;
    const char* status_start;
    const char* status_tail;
  };
  const Case cases[] = {
      {"Accept Selected, b unticked", true, true, 0, "bye a1\nkeep\nbye a2\n",
       kB.c_str(), "ACCEPTED 2 replacement(s) in 1 file(s)", "(Undo available)"},
      {"Accept All, b unticked", false, true, 0, "bye a1\nkeep\nbye a2\n",
       "say bye\n", "ACCEPTED 3 replacement(s) in 2 file(s)",
       "(Undo available)"},
      {"one conflict", false, false, 1, "changed\n", "say bye\n",
       "ACCEPTED 1 replacement(s) in 1 file(s)",
       "  |  CONFLICT (changed on disk, skipped): "},
      {"two conflicts", false, false, 2, "changed\n", "changed\n",
       "all selected files conflicted",
       " +1 more"},
  };
  for (const Case& c : cases) {
    Fixture f;
    TestWindow tw(start_on(f.tree(), 3));
    TorvaneWindow& w = tw.window();
    collect(w);
    ASSERT_EQ(w.groups.size(), 2u);
    if (c.untick_b) {
      // Rows: a.txt, 2 matches, b.txt.
      click(w, w.row_widgets[3].select_check);
      ASSERT_FALSE(w.groups[1].selected);
    }
    if (c.edit >= 1) write_bytes(f.a(), "changed\n");
    if (c.edit >= 2) write_bytes(f.b(), "changed\n");
    w.accept(c.selected_only);
    testing::finish_write(w);
    const std::string status = w.status_label.text;
    EXPECT_EQ(status.rfind(c.status_start, 0), 0u) << c.what << ": " << status;
    // The status line is cut to its width; the preview holds it whole.
    EXPECT_NE(w.preview_view.text.find(c.status_tail), std::string::npos)
        << c.what << ": " << w.preview_view.text;
    EXPECT_EQ(read_bytes(f.a()), c.a_after) << c.what;
    EXPECT_EQ(read_bytes(f.b()), c.b_after) << c.what;
    // Nothing written: nothing to undo.
    EXPECT_EQ(w.undo_steps.empty(), c.edit == 2) << c.what;
    collect(w);
  }
}

TEST(Accept, AFailedWriteKeepsTheEarlierUndoAndNamesTheFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for chattr +i";
  Fixture f;
  TestWindow tw(start_on(f.tree(), 2));
  TorvaneWindow& w = tw.window();
  collect(w);
  w.accept(false);
  testing::finish_write(w);
  ASSERT_EQ(w.undo_steps.size(), 1u);
  const std::string first = w.undo_steps.back().backup_dir;
  collect(w);
  // A second accept on files that cannot be written.
  w.repl_entry.set_text("again");
  w.find_entry.set_text("bye");
  w.start_scan();
  collect(w);
  testing::ImmutableFlag lock_a(f.a()), lock_b(f.b());
  if (!lock_a.ok() || !lock_b.ok()) GTEST_SKIP() << "chattr +i refused here";
  w.accept(false);
  testing::finish_write(w);
  const std::string status = w.status_label.text;
  EXPECT_EQ(status.find("ACCEPTED"), std::string::npos) << status;
  EXPECT_NE(status.find(f.a().string()), std::string::npos) << status;
  ASSERT_EQ(w.undo_steps.size(), 1u);
  EXPECT_EQ(w.undo_steps.back().backup_dir, first);
  collect(w);
}

// Reads one member through Python's zipfile and writes it as raw bytes, so tabs and newlines
// arrive unchanged. The exit status is not looked at: a failed read shows up as a mismatch in the
// caller's comparison.
std::string zip_member(const fs::path& zip, const std::string& name) {
  std::string out;
  testing::run_program(
      {"python3", "-I", "-c",
       "import sys, zipfile; sys.stdout.buffer.write("
       "zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))",
       zip.string(), name},
      &out);
  return out;
}

TEST(Accept, ArchiveAcceptRewritesBothMembersAndKeepsATab) {
  Fixture f;
  const fs::path zip = f.tree() / "x.zip";
  ASSERT_EQ(testing::run_program(
                {"python3", "-I", "-c",
                 "import sys, zipfile\n"
                 "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                 "    z.writestr('m1.txt', 'hello one\\n')\n"
                 "    z.writestr('m2.txt', 'two hello\\n')\n",
                 zip.string()},
                nullptr),
            0);
  StartOptions s = start_on(zip, 5);
  s.repl = "x\ty";
  TestWindow tw(s);
  TorvaneWindow& w = tw.window();
  collect(w);
  ASSERT_EQ(w.groups.size(), 2u) << w.status_label.text;
  // What the helper is handed: one ARCHIVE line for both members, a MEMBER
  // line each, and the tab of the replacement escaped.
  const std::string list = accept_list(w.groups, false, zip.string());
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = list.find(what); at != std::string::npos;
         at = list.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("\nARCHIVE\t"), 1u) << list;
  EXPECT_EQ(count("\nMEMBER\t"), 2u) << list;
  EXPECT_EQ(count("\tx\\ty one\n"), 1u) << list;
  w.accept(false);
  testing::finish_write(w);
  EXPECT_EQ(w.status_label.text.rfind("ACCEPTED 2 replacement(s) in 1 file(s)",
                                      0),
            0u)
      << w.status_label.text;
  EXPECT_EQ(zip_member(zip, "m1.txt"), "x\ty one\n");
  EXPECT_EQ(zip_member(zip, "m2.txt"), "two x\ty\n");
  collect(w);
  click(w, w.tool_buttons[6]);
  testing::finish_write(w);
  EXPECT_EQ(zip_member(zip, "m1.txt"), "hello one\n");
  collect(w);
}

// A helper that rebuilt one archive and failed on another: the window
// says both, and remembers the backup of the one it wrote.
TEST(Accept, ArchiveErrorsAreShownBesideWhatWasWritten) {
  Fixture f;
  testing::TempDir bin;
  write_bytes(bin / "python3",
              "#!/bin/sh\n"
              "if [ \"$4\" = gui-scan ]; then\n"
              "  printf 'ARCHIVE\\t/z/a.zip\\tabc\\t0\\t10\\tzip\\n'\n"
              "  printf 'MEMBER\\tm.txt\\n'\n"
              "  printf 'MATCH\\t1\\t1\\thello\\tbye\\n'\n"
              "  printf 'END\\t2\\n'\n"
              "else\n"
              "  mkdir bk-dir && : > bk-dir/manifest.tsv\n"
              "  printf 'REPORT\\t1\\t1\\tbk-dir\\n'\n"
              "  printf 'ERR\\t/z/b.zip: rebuild failed verification\\n'\n"
              "fi\n");
  fs::permissions(bin / "python3", fs::perms::owner_all);
  testing::ScopedEnv path("PATH", bin.path().string() + ":" +
                                      std::getenv("PATH"));
  TestWindow tw(start_on(f.tree(), 5));
  TorvaneWindow& w = tw.window();
  collect(w);
  ASSERT_EQ(w.groups.size(), 1u) << w.status_label.text;
  w.accept(false);
  testing::finish_write(w);
  EXPECT_EQ(w.preview_view.text.substr(0, w.preview_view.text.find('\n')),
            "ACCEPTED 1 replacement(s) in 1 file(s); backup bk-dir (Undo "
            "available)  |  /z/b.zip: rebuild failed verification");
  ASSERT_EQ(w.undo_steps.size(), 1u);
  EXPECT_EQ(w.undo_steps.back().backup_dir, recorded_path("bk-dir"));
  collect(w);
}

}  // namespace
}  // namespace torvane
