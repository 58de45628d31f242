// What the window reports around an accept and hands to the helper: the
// report kept through the rescan, a scan cut short by the item cap, the
// accept list of an archive scan, and backups that a later scan must never
// offer for rewriting.
// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/testutil.h"
#include "app/window.h"
#include "archive/runner.h"
#include "sys/test_support.h"

namespace fs = std::filesystem;

namespace torvane {
namespace {

using testing::click;
using testing::collect;
using testing::read_bytes;
using testing::TestWindow;
using testing::write_bytes;

bool contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

size_t count_of(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t at = s.find(part); at != std::string::npos;
       at = s.find(part, at + 1))
    ++n;
  return n;
}

// The status line begins with `prefix`, or holds `part`.
::testing::AssertionResult status_starts(const TorvaneWindow& w,
                                         const std::string& prefix) {
  if (w.status_label.text.starts_with(prefix))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "status: " << w.status_label.text;
}
::testing::AssertionResult status_has(const TorvaneWindow& w,
                                      const std::string& part) {
  if (contains(w.status_label.text, part)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "status: " << w.status_label.text;
}

// A private working directory, where backups go, with tree/a.txt and
// tree/b.txt in it; windows on "tree" with Find "foo" and Replace "bar",
// so that paths are short: tree/a.txt.
class AcceptReport : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    fs::create_directory(tmp_ / "tree");
    write_bytes(a(), "foo one\nkeep\nfoo foo\n");
    write_bytes(b(), "a foo\n");
  }

  // A window on `root` in `tab`, its first scan collected.
  TorvaneWindow& open(int tab, const std::string& root = "tree",
                      const std::string& repl = "bar") {
    StartOptions s;
    s.root = root;
    s.tab = Tab{tab};
    s.find = "foo";
    s.repl = repl;
    s.win_w = 3000;  // room for whole messages on the status line
    tw_ = std::make_unique<TestWindow>(s);
    collect(tw_->window());
    return tw_->window();
  }

  fs::path a() const { return tmp_ / "tree" / "a.txt"; }
  fs::path b() const { return tmp_ / "tree" / "b.txt"; }

  testing::TempDir tmp_;
  testing::ScopedChdir in_{tmp_.path()};
  std::unique_ptr<TestWindow> tw_;
};

TEST_F(AcceptReport, TheReportOfAnAcceptOrUndoOutlastsItsRescan) {
  TorvaneWindow& w = open(3);
  click(w, w.accept_button);
  testing::finish_write(w);
  const std::string accepted = w.status_label.text;
  ASSERT_TRUE(status_starts(w, "ACCEPTED 4 replacement(s) in 2 file(s)"));
  collect(w);
  EXPECT_EQ(w.status_label.text, accepted);
  EXPECT_TRUE(w.groups.empty());  // the rescan was installed

  click(w, w.tool_buttons[6]); testing::finish_write(w);  // Undo
  const std::string undone = w.status_label.text;
  ASSERT_TRUE(status_starts(w, "Undo: restored 2 file(s) from "));
  collect(w);
  EXPECT_EQ(w.status_label.text, undone);
  EXPECT_EQ(w.groups.size(), 2u);

  // A later scan reports as usual.
  w.start_scan();
  collect(w);
  EXPECT_TRUE(status_starts(w, "live: 4 match(es) in 2 file(s)"));
}

// The report of an accept, and then of its undo, stays above the listing
// through the rescan, a resize and list clicks, until a later scan's
// result replaces it.
TEST_F(AcceptReport, TheReportStaysInThePreviewUntilTheNextResult) {
  TorvaneWindow& w = open(3);
  write_bytes(b(), "a foo changed\n");  // b.txt conflicts
  click(w, w.accept_button);
  testing::finish_write(w);
  ASSERT_EQ(w.undo_steps.size(), 1u);
  const std::string backup = w.undo_steps.back().backup_dir;
  const std::string accepted =
      "Written: 1 file(s)\n  tree/a.txt\n"
      "CONFLICT (changed on disk, skipped): 1 file(s)\n  tree/b.txt\n"
      "Backup: " + backup + "\nTo undo: press Undo, or run torvane-console "
      "undo '" + backup + "'\n";
  auto report_shown = [&](const std::string& body) {
    const std::string& text = w.preview_view.text;
    return text.starts_with(w.report) && contains(w.report, body);
  };
  EXPECT_TRUE(w.report.starts_with(w.status_label.text.substr(0, 40)));
  EXPECT_TRUE(report_shown(accepted)) << w.preview_view.text;
  EXPECT_TRUE(contains(w.preview_view.text, "Rescanning live preview..."));
  collect(w);
  // The rescan's listing, b.txt left to replace, follows the report.
  EXPECT_TRUE(report_shown(accepted)) << w.preview_view.text;
  EXPECT_TRUE(contains(w.preview_view.text, "\n\n--- tree/b.txt:1\n"))
      << w.preview_view.text;
  w.route(testing::configure_event(1100, 760));
  click(w, w.row_widgets[0].select_check);
  EXPECT_TRUE(report_shown(accepted)) << w.preview_view.text;

  click(w, w.tool_buttons[6]);
  testing::finish_write(w);
  EXPECT_TRUE(report_shown("Undone: the accept of ")) << w.preview_view.text;
  EXPECT_TRUE(report_shown(" on " + (tmp_ / "tree").string() +
                           " (3 replacement(s) in 1 file(s))\nBackup: " +
                           backup + "\nRestored: 1 file(s)\n  tree/a.txt\n"))
      << w.preview_view.text;
  EXPECT_TRUE(report_shown("Files as they were before this undo: "));
  EXPECT_TRUE(report_shown("To undo this undo: run torvane-console undo '"));
  collect(w);
  EXPECT_TRUE(report_shown("Restored: 1 file(s)")) << w.preview_view.text;

  // The next result replaces it.
  w.start_scan();
  collect(w);
  EXPECT_TRUE(w.report.empty());
  EXPECT_TRUE(w.preview_view.text.starts_with("--- tree/a.txt:1\n"))
      << w.preview_view.text;
}

// An accept that wrote nothing says so, and there is nothing to undo.
TEST_F(AcceptReport, AnAcceptThatWroteNothingReportsWhy) {
  TorvaneWindow& w = open(2);
  write_bytes(a(), "changed\n");
  write_bytes(b(), "changed\n");
  click(w, w.accept_button);
  testing::finish_write(w);
  EXPECT_TRUE(w.preview_view.text.starts_with(
      "all selected files conflicted  |  CONFLICT (changed on disk, "
      "skipped): tree/a.txt +1 more\n\nCONFLICT (changed on disk, skipped): "
      "2 file(s)\n  tree/a.txt\n  tree/b.txt\nNothing was written, so "
      "there is nothing new to undo.\n"))
      << w.preview_view.text;
  collect(w);
}

// The progress lines of a long rescan leave the stale notice and the
// report of an accept on the status line. The archive helper is a
// stand-in here: a quick answer of one member, or, once the file "slow"
// exists, a progress line and then nothing for a minute.
TEST_F(AcceptReport, ProgressLinesLeaveTheNoticeAndTheReportInPlace) {
  fs::create_directory(tmp_ / "bin");
  write_bytes(tmp_ / "bin" / "python3",
              "#!/bin/sh\n"
              "if [ \"$4\" = gui-apply ]; then\n"
              "  printf 'REPORT\\t1\\t1\\tbk-dir\\n'; exit 0\n"
              "fi\n"
              "if [ -e slow ]; then\n"
              "  printf 'PROGRESS\\t1\\t3\\n'; exec sleep 60\n"
              "fi\n"
              "printf 'ARCHIVE\\t%s/x.zip\\tabc\\t0\\t10\\tzip\\n' \"$5\"\n"
              "printf 'MEMBER\\tm.txt\\nMATCH\\t1\\t1\\tfoo\\tbar\\n"
              "END\\t1\\n'\n");
  fs::permissions(tmp_ / "bin" / "python3", fs::perms::owner_all);
  testing::ScopedEnv path("PATH",
                          (tmp_ / "bin").string() + ":" + std::getenv("PATH"));
  // Runs loop passes until the slow helper's progress line has come in.
  auto progress_seen = [](TorvaneWindow& w) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (w.workers.current()->done.load() != 1 &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    w.after_events(0);
    return w.shown_done == 1 && w.scanning;
  };
  for (bool stale : {true, false}) {
    TorvaneWindow& w = open(5);
    ASSERT_EQ(w.groups.size(), 1u) << w.status_label.text;
    write_bytes(tmp_ / "slow", "");
    if (stale) w.repl_entry.set_text("baz");
    click(w, w.accept_button);
    testing::finish_write(w);
    const std::string shown = w.status_label.text;
    EXPECT_TRUE(stale ? shown ==
                            "preview is stale - rescanning live, ACCEPT "
                            "again when preview settles"
                      : shown.starts_with("ACCEPTED 1 replacement(s)"))
        << shown;
    ASSERT_TRUE(progress_seen(w));
    EXPECT_EQ(w.status_label.text, shown);
    fs::remove(tmp_ / "slow");
    tw_.reset();  // cancels the scan, which stops the helper
  }
}

TEST_F(AcceptReport, AScanCutShortByTheCapSaysSoAndSoDoesItsAccept) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "foo\n";
  write_bytes(a(), big);
  TorvaneWindow& w = open(3);
  EXPECT_TRUE(w.shown_capped);
  EXPECT_TRUE(status_has(w, "  |  showing the first 10000 matches; the scan stopped there"));
  click(w, w.accept_button);
  testing::finish_write(w);
  EXPECT_TRUE(status_starts(w, "ACCEPTED 5002 replacement(s) in 2 file(s)"));
  EXPECT_TRUE(status_has(w,
                         "  |  only the listed matches were applied: the scan "
                         "stopped at 10000 matches"));
  EXPECT_EQ(count_of(read_bytes(a()), "bar\n"), 5001u);
  collect(w);
  // The rest is offered by the rescan, which is cut short again.
  EXPECT_TRUE(status_has(w, "  |  showing the first 10000 matches; the scan stopped there"));
  ASSERT_FALSE(w.groups.empty());
  EXPECT_EQ(w.groups[0].items.front().line, 5002);

  // An uncapped scan says nothing of the kind.
  write_bytes(a(), "foo\n");
  w.start_scan();
  collect(w);
  EXPECT_FALSE(w.shown_capped);
  EXPECT_FALSE(status_has(w, "capped"));
}

TEST_F(AcceptReport, BackupsInsideTheSearchedTreeAreNeverOffered) {
  fs::current_path(tmp_ / "tree");  // the backups land inside the tree
  TorvaneWindow& w = open(3, ".");
  click(w, w.hidden_check);
  ASSERT_TRUE(w.hidden_check.active);
  w.start_scan();
  collect(w);
  ASSERT_EQ(w.groups.size(), 2u);
  click(w, w.accept_button);
  testing::finish_write(w);
  ASSERT_TRUE(status_starts(w, "ACCEPTED 4 replacement(s) in 2 file(s)"));
  // The copies of the old text hold "foo": the rescan must not list them,
  // so a second accept has nothing to write.
  collect(w);
  for (const FileGroup& g : w.groups) ADD_FAILURE() << g.path;
  click(w, w.accept_button);
  testing::finish_write(w);
  EXPECT_FALSE(status_has(w, "ACCEPTED"));
}

TEST_F(AcceptReport, AnArchiveAcceptListsItsArchiveOnceAndEscapesATab) {
  const fs::path zip = tmp_ / "tree" / "t.zip";
  ASSERT_EQ(
      testing::run_program({"python3", "-I", "-c",
                            "import sys, zipfile\n"
                            "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                            "    z.writestr('one.txt', 'foo one\\nkeep\\n')\n"
                            "    z.writestr('sub/two.txt', 'two foo\\n')\n"
                            "    z.writestr('three.txt', 'nothing\\n')\n",
                            zip.string()},
                           nullptr),
      0);
  TorvaneWindow& w = open(5, "tree", "x\ty");
  ASSERT_EQ(w.groups.size(), 2u) << w.status_label.text;
  // What Accept All and Accept Selected hand the helper.
  for (bool selected_only : {false, true}) {
    const std::string list = accept_list(w.groups, selected_only, "tree");
    EXPECT_TRUE(list.starts_with(selected_only ? "SELECTED_ONLY\t1\n"
                                               : "SELECTED_ONLY\t0\n"));
    EXPECT_EQ(count_of(list, "\nARCHIVE\ttree/t.zip\t"), 1u) << list;
    EXPECT_EQ(count_of(list, "\nMEMBER\t"), 2u) << list;
    EXPECT_TRUE(contains(list, "\nLINE\t1\t1\tx\\ty one\n")) << list;
    EXPECT_TRUE(contains(list, "\nLINE\t1\t1\ttwo x\\ty\n")) << list;
  }
}

}  // namespace
}  // namespace torvane
