// The live scan on the window object: a controlled clock drives the
// debounce, real workers scan small fixture trees, and a stand-in for
// python3 plays a quick or a slow archive helper.
// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/testutil.h"
#include "app/window.h"
#include "sys/test_support.h"

namespace fs = std::filesystem;

namespace torvane {
namespace {

using testing::click;
using testing::collect;
using testing::key_event;
using testing::TestWindow;

// Real time for a worker to finish, at most.
constexpr auto kWorkerLimit = std::chrono::seconds(20);

// A fixture tree of two files with "hello" lines, and a directory whose
// python3 is a stand-in for the archive helper: for the Find text "slow"
// it writes its process id to `pid` and sleeps for a minute; for any other
// it answers one archive member with one line of two matches and
// "END 7".
class Fixture {
 public:
  Fixture() {
    EXPECT_TRUE(tmp_.ok());
    fs::create_directory(tree());
    testing::write_bytes(tree() / "a.txt", "hello one\nnothing\nhello hello\n");
    testing::write_bytes(tree() / "b.txt", "say hello\n");
    fs::create_directory(tmp_ / "bin");
    // An accept: two archives to rebuild; the first goes on until the
    // helper is asked to stop, which it then does after that archive.
    const std::string fake =
        "#!/bin/sh\n"
        "if [ \"$4\" = gui-apply ]; then\n"
        "  trap 'kill $sleeper; printf \"REPORT\\t1\\t2\\t\\n"
        "VERIFIED\\tx.zip\\nERR\\ty.zip: not rewritten: stopped\\n\";"
        " exit 0' TERM\n"
        "  printf 'PROGRESS\\t1\\t2\\n'\n"
        "  sleep 60 & sleeper=$!\n"
        "  wait $sleeper\n"
        "  exit 0\n"
        "fi\n"
        "if [ \"$6\" = slow ]; then\n"
        "  echo $$ > '" + (tmp_ / "pid.tmp").string() + "'\n"
        "  mv '" + (tmp_ / "pid.tmp").string() + "' '" + pid_file().string() +
        "'\n"
        "  printf 'PROGRESS\\t1\\t3\\n'\n"
        "  exec sleep 60\n"
        "fi\n"
        "printf 'ARCHIVE\\t%s/x.zip\\tabc\\t0\\t10\\tzip\\n' \"$5\"\n"
        "printf 'MEMBER\\tm.txt\\n'\n"
        "printf 'MATCH\\t3\\t2\\thello hello\\tgreet greet\\n'\n"
        "printf 'END\\t7\\n'\n";
    testing::write_bytes(tmp_ / "bin" / "python3", fake);
    chmod((tmp_ / "bin" / "python3").c_str(), 0700);
  }

  fs::path tree() const { return tmp_ / "tree"; }
  fs::path pid_file() const { return tmp_ / "pid"; }
  // PATH with the stand-in first.
  std::string path_with_fake() const {
    const char* old = std::getenv("PATH");
    return (tmp_ / "bin").string() + ":" + (old != nullptr ? old : "");
  }

  // The process id the slow helper wrote, waiting for it; 0 when none came.
  pid_t slow_helper_pid() const {
    const auto end = std::chrono::steady_clock::now() + kWorkerLimit;
    while (std::chrono::steady_clock::now() < end) {
      std::ifstream in(pid_file());
      long pid = 0;
      if (in >> pid) return static_cast<pid_t>(pid);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
  }

 private:
  testing::TempDir tmp_;
};

bool process_exists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// Whether `pid` is gone (killed and reaped) within five seconds.
bool process_ends(pid_t pid) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (process_exists(pid) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return !process_exists(pid);
}

StartOptions start_on(const fs::path& root, int tab = 1) {
  StartOptions s;
  s.root = root.string();
  s.tab = Tab{tab};
  return s;
}

TEST(LiveScan, FiveKeystrokesStartOneScan250msAfterTheLast) {
  Fixture f;
  TestWindow tw(start_on(f.tree()));
  TorvaneWindow& w = tw.window();
  click(w, w.find_entry);
  const int64_t gen = w.scan_gen;
  const KeySym keys[] = {XK_h, XK_e, XK_l, XK_l, XK_o};
  int64_t started_at = -1;
  for (int64_t t = 1000; t <= 2000; t += 15) {
    const int64_t k = (t - 1000) / 100;
    if (k < 5 && (t - 1000) % 100 < 15)
      w.route(key_event(tw.display(), keys[k]));
    w.after_events(t);
    if (started_at < 0 && w.scanning) started_at = t;
    if (started_at < 0) {
      EXPECT_EQ(w.status_label.text, "typing... (live)") << t;
    }
  }
  EXPECT_EQ(w.find_entry.text, "hello");
  // The last key came at 1405; the deadline is 1655, seen by the pass at
  // 1660.
  EXPECT_EQ(started_at, 1660);
  EXPECT_EQ(w.scan_gen, gen + 1);
  collect(w, 2000);
  EXPECT_EQ(w.status_label.text,
            "live: 4 match(es) in 2 file(s), scanned 2/2 files");
  EXPECT_EQ(w.groups.size(), 2u);
}

TEST(LiveScan, SchedulingTable) {
  struct Case {
    const char* what;
    // Acts on the window at t = 1000, before the pass at that time.
    std::function<void(TorvaneWindow&, Display*)> act;
    // Then passes run up to t = 1500, with `later` run before the pass at
    // t = 1100 when set.
    std::function<void(TorvaneWindow&, Display*)> later;
    int scans;  // scans started by it all
    const char* status;  // status line right after the pass at t = 1000
  };
  auto type_x = [](TorvaneWindow& w, Display* d) {
    click(w, w.find_entry);
    w.route(key_event(d, XK_x));
  };
  auto live_off = [](TorvaneWindow& w, Display*) { click(w, w.live_check); };
  const Case cases[] = {
      {"Live off: an edit starts nothing",
       [&](TorvaneWindow& w, Display* d) {
         live_off(w, d);
         type_x(w, d);
       },
       nullptr, 0, "edited - press Find/Preview (Live off)"},
      {"Live off, then Find now",
       [&](TorvaneWindow& w, Display* d) {
         live_off(w, d);
         type_x(w, d);
       },
       [](TorvaneWindow& w, Display*) { click(w, w.find_now_button); }, 1,
       "edited - press Find/Preview (Live off)"},
      {"Live off, then Enter in Find",
       [&](TorvaneWindow& w, Display* d) {
         live_off(w, d);
         type_x(w, d);
       },
       [](TorvaneWindow& w, Display* d) { w.route(key_event(d, XK_Return)); },
       1, "edited - press Find/Preview (Live off)"},
      {"Live turned off while a deadline is pending", type_x, live_off, 0,
       "typing... (live)"},
      {"dravex GPU is an edit",
       [](TorvaneWindow& w, Display*) {
         w.find_entry.set_text("hello");
         w.debounce.last_sig = w.query_signature();
         click(w, w.gpu_check);
       },
       nullptr, 1, "typing... (live)"},
      {"Live is not part of the signature",
       [](TorvaneWindow& w, Display*) {
         w.find_entry.set_text("hello");
         w.debounce.last_sig = w.query_signature();
         click(w, w.live_check);
         click(w, w.live_check);
       },
       nullptr, 0, "ready"},
  };
  for (const Case& c : cases) {
    Fixture f;
    TestWindow tw(start_on(f.tree()));
    TorvaneWindow& w = tw.window();
    int scans = 0;
    bool was_scanning = false;
    int64_t gen = w.scan_gen;
    auto pass = [&](int64_t t) {
      w.after_events(t);
      if (w.scan_gen != gen) {
        ++scans;
        gen = w.scan_gen;
      }
      if (w.scanning) was_scanning = true;
      if (w.scanning) collect(w, t);
    };
    c.act(w, tw.display());
    // Starting a scan from a callback counts as well.
    if (w.scan_gen != gen) {
      ++scans;
      gen = w.scan_gen;
    }
    pass(1000);
    EXPECT_EQ(w.status_label.text, c.status) << c.what;
    for (int64_t t = 1015; t <= 1500; t += 15) {
      if (t == 1105 && c.later) {
        c.later(w, tw.display());
        if (w.scan_gen != gen) {
          ++scans;
          gen = w.scan_gen;
        }
      }
      pass(t);
    }
    EXPECT_EQ(scans, c.scans) << c.what;
    EXPECT_EQ(was_scanning || scans == 0, true) << c.what;
  }
}

TEST(LiveScan, StatusAndResults) {
  Fixture f;
  TestWindow tw(start_on(f.tree()));
  TorvaneWindow& w = tw.window();

  // A bad regular expression shows the library's message.
  w.find_entry.set_text("(");
  w.start_scan();
  EXPECT_EQ(w.status_label.text, "scanning...");
  collect(w, 0);
  EXPECT_EQ(w.status_label.text.rfind("bad regex: ", 0), 0u)
      << w.status_label.text;
  EXPECT_TRUE(w.groups.empty());

  // A Find text that is not UTF-8 is refused the same way, before any file
  // is read: there is nothing to accept.
  w.find_entry.set_text("caf\xe9");
  w.start_scan();
  collect(w, 0);
  EXPECT_EQ(w.status_label.text,
            "bad regex: the pattern is not valid UTF-8 (write a byte that is "
            "no part of a character as \\xHH)");
  EXPECT_TRUE(w.groups.empty());

  // A result, then Cancel on the next scan: "cancelled", then the stale
  // result is dropped and the old groups stay.
  w.find_entry.set_text("hello");
  w.start_scan();
  collect(w, 0);
  ASSERT_EQ(w.groups.size(), 2u);
  w.find_entry.set_text("nothing");
  w.start_scan();
  click(w, w.cancel_button);
  EXPECT_EQ(w.status_label.text, "cancelled");
  EXPECT_EQ(w.debounce.deadline_ms, -1);
  collect(w, 0);
  EXPECT_EQ(w.status_label.text, "stale scan discarded");
  EXPECT_EQ(w.groups.size(), 2u);

  // A newer scan overtakes an older one: only the newer is installed.
  w.find_entry.set_text("say");
  w.start_scan();
  w.find_entry.set_text("one");
  w.start_scan();
  collect(w, 0);
  ASSERT_EQ(w.groups.size(), 1u);
  EXPECT_EQ(w.groups[0].items[0].text, "hello one");

  // The progress line replaces "scanning..." as soon as the count moves.
  w.find_entry.set_text("hello");
  w.start_scan();
  collect(w, 0);
  EXPECT_EQ(w.shown_done >= 0, true);

  // Clear: the results go, the texts stay.
  click(w, w.tool_buttons[5]);
  EXPECT_EQ(w.status_label.text, "cleared");
  EXPECT_TRUE(w.groups.empty());
  EXPECT_EQ(w.preview_view.text, "");
  EXPECT_EQ(w.find_entry.text, "hello");
}

TEST(LiveScan, DemoFilesScansAtOnceAndUnselectsTheLastItem) {
  Fixture f;
  StartOptions s = start_on(f.tree(), 3);
  s.demo = true;
  TestWindow tw(s);
  TorvaneWindow& w = tw.window();
  EXPECT_EQ(w.tab, Tab::kFiles);
  EXPECT_EQ(w.path_entry.text, f.tree().string());
  EXPECT_EQ(w.find_entry.text, "hello");
  EXPECT_EQ(w.repl_entry.text, "greet");
  EXPECT_TRUE(w.scanning);
  collect(w, 0);
  ASSERT_EQ(w.groups.size(), 2u);
  EXPECT_FALSE(w.groups.back().items.back().selected);
  EXPECT_TRUE(w.groups.front().items.back().selected);
  EXPECT_FALSE(w.demo_deselect);
  // Only once.
  w.start_scan();
  collect(w, 0);
  EXPECT_TRUE(w.groups.back().items.back().selected);
}

TEST(LiveScan, ArchiveScanReadsTheHelpersAnswer) {
  Fixture f;
  testing::ScopedEnv path("PATH", f.path_with_fake());
  TestWindow tw(start_on(f.tree(), 4));
  TorvaneWindow& w = tw.window();
  w.find_entry.set_text("hello");
  w.start_scan();
  collect(w, 0);
  EXPECT_EQ(w.status_label.text,
            "live: 2 match(es) in 1 file(s), scanned 7/7 files");
  ASSERT_EQ(w.groups.size(), 1u);
  EXPECT_EQ(w.groups[0].path, f.tree().string() + "/x.zip!m.txt");
}

// A slow helper is killed when its scan is overtaken, the next scan does
// not wait for it, and no helper is left running; the window is never
// blocked by an overtaken scan.
TEST(LiveScan, ASlowArchiveScanIsStoppedWhenOvertaken) {
  Fixture f;
  testing::ScopedEnv path("PATH", f.path_with_fake());
  TestWindow tw(start_on(f.tree(), 4));
  TorvaneWindow& w = tw.window();

  // A quick plain scan is overtaken by the slow archive scan: its result,
  // left in the slot, must not make the next pass wait for the slow one.
  w.switch_tab(Tab{1});
  w.find_entry.set_text("hello");
  w.start_scan();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  w.switch_tab(Tab{4});
  w.find_entry.set_text("slow");
  w.start_scan();
  const pid_t pid = f.slow_helper_pid();
  ASSERT_GT(pid, 0);
  w.after_events(0);  // would block for a minute with the old result
  EXPECT_TRUE(w.scanning);
  EXPECT_TRUE(process_exists(pid));

  // The next scan cancels the slow one: it starts at once, and the old
  // helper is killed and reaped beside it.
  w.find_entry.set_text("hello");
  w.start_scan();
  collect(w, 0);
  EXPECT_TRUE(process_ends(pid));
  EXPECT_EQ(w.status_label.text,
            "live: 2 match(es) in 1 file(s), scanned 7/7 files");

  // Cancel stops the helper as well; the window collects the stale
  // result.
  fs::remove(f.pid_file());
  w.find_entry.set_text("slow");
  w.start_scan();
  const pid_t pid2 = f.slow_helper_pid();
  ASSERT_GT(pid2, 0);
  click(w, w.cancel_button);
  collect(w, 0);
  EXPECT_EQ(w.status_label.text, "stale scan discarded");
  EXPECT_TRUE(process_ends(pid2));
  EXPECT_EQ(w.groups.size(), 1u);
}

TEST(LiveScan, ClosingDuringASlowArchiveScanLeavesNoHelper) {
  Fixture f;
  testing::ScopedEnv path("PATH", f.path_with_fake());
  pid_t pid = 0;
  {
    TestWindow tw(start_on(f.tree(), 4));
    TorvaneWindow& w = tw.window();
    w.find_entry.set_text("slow");
    w.start_scan();
    pid = f.slow_helper_pid();
    ASSERT_GT(pid, 0);
  }
  EXPECT_FALSE(process_exists(pid));
}

// The groups of a scan show while it runs, in walk order; a scan
// overtaken in the middle of a match that backtracks through one long line
// after another stops within a second (it would take seconds to its end),
// and the window never waits for it.
TEST(LiveScan, GroupsStreamInAndAnOvertakenScanStopsInsideAMatch) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  testing::write_bytes(dir / "a.txt", "hello\n");
  std::string slow;
  for (int i = 0; i < 200; ++i) slow += "word" + std::to_string(i) + " ";
  slow += "(x) =\n";
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += slow;
  testing::write_bytes(dir / "z.txt", lines);
  TestWindow tw(start_on(dir.path()));
  TorvaneWindow& w = tw.window();
  w.find_entry.set_text("(\\w+\\s?)+=|hello");
  w.start_scan();
  const auto end = std::chrono::steady_clock::now() + kWorkerLimit;
  while (w.groups.empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    w.after_events(0);
  }
  ASSERT_EQ(w.groups.size(), 1u);
  EXPECT_EQ(w.groups[0].path, (dir / "a.txt").string());
  EXPECT_TRUE(w.scanning);
  EXPECT_NE(w.preview_view.text.find("a.txt"), std::string::npos);

  w.find_entry.set_text("hello");
  const auto overtaken = std::chrono::steady_clock::now();
  w.start_scan();
  collect(w, 0);
  EXPECT_EQ(w.status_label.text,
            "live: 1 match(es) in 1 file(s), scanned 2/2 files");
  while (w.workers.unjoined() > 0 &&
         std::chrono::steady_clock::now() - overtaken < std::chrono::seconds(1)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    w.workers.reap();
  }
  EXPECT_EQ(w.workers.unjoined(), 0u);
}

// An archive accept runs beside the window: its progress shows, the write
// buttons and Path are insensitive and a scan asked for waits; Cancel lets
// the helper finish the archive it rebuilds and leave the rest, and the
// report says which was written and which not; then the window rescans.
TEST(LiveScan, AnAcceptRunsOnTheWorkerAndCancelStopsItBetweenArchives) {
  Fixture f;
  testing::ScopedEnv path("PATH", f.path_with_fake());
  TestWindow tw(start_on(f.tree(), 5));
  TorvaneWindow& w = tw.window();
  w.find_entry.set_text("hello");
  w.repl_entry.set_text("greet");
  w.start_scan();
  collect(w, 0);
  ASSERT_TRUE(w.preview_is_current());

  click(w, w.accept_button);
  EXPECT_TRUE(w.writing);
  EXPECT_FALSE(w.accept_button.sensitive);
  EXPECT_FALSE(w.accept_selected_button.sensitive);
  EXPECT_FALSE(w.tool_buttons[6].sensitive);
  EXPECT_FALSE(w.path_entry.sensitive);
  const auto end = std::chrono::steady_clock::now() + kWorkerLimit;
  while (w.status_label.text.find("rebuilding") == std::string::npos ||
         w.status_label.text == "rebuilding...") {
    ASSERT_LT(std::chrono::steady_clock::now(), end);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    w.after_events(0);
  }
  EXPECT_EQ(w.status_label.text,
            "rebuilding x.zip 1/2... (Cancel stops after this one)");
  // A scan asked for now waits for the write.
  w.start_scan();
  EXPECT_FALSE(w.scanning);

  click(w, w.cancel_button);
  testing::finish_write(w);
  EXPECT_TRUE(w.accept_button.sensitive);
  EXPECT_TRUE(w.path_entry.sensitive);
  EXPECT_TRUE(w.scanning);  // the rescan
  EXPECT_NE(w.report.find("x.zip"), std::string::npos) << w.report;
  EXPECT_NE(w.report.find("y.zip: not rewritten: stopped"), std::string::npos)
      << w.report;
  collect(w, 0);
}

}  // namespace
}  // namespace torvane
