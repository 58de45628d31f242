/*
 * Checks the history through its text and on disk: parsing of whole and damaged lines, appends
 * from two processes at once, a first read before any state directory exists, and the form in
 * which paths are stored. The parsing test works on a string alone. The disk tests use a temporary
 * directory, and the one that goes through record_apply and read_history points XDG_STATE_HOME
 * into it first.
 */
#include "engine/edit/history.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sys/test_support.h"

namespace torvane {
namespace {

TEST(History, ReadsWholeRecordsAndSkipsDamagedLines) {
  const std::string text =
      "apply\t10\ttorvane\t2\t3\t/t\t/s/b1\n"
      "apply\t20\ttorvane-console\t1\t1\t/t\t/s/b2\n"
      "garbage line\n"
      "apply\tx\ttorvane\t1\t1\t/t\t/s/b3\n"        // time not a number
      "apply\t30\ttorvane\t1\t1\t/t\n"               // too few fields
      "undo\t40\ttorvane\t/s/b1\n"
      "undo\t41\ttorvane\t/s/unknown\n"              // no such apply: ignored
      "prune\t42\ttorvane-console\t/s/b2\n"
      "prune\t43\ttorvane-console\t/s/unknown\n"     // no such apply: ignored
      "prune\t4x\ttorvane-console\t/s/b1\n"          // time not a number
      "\n"
      "apply\t50\ttorvane\t1\t1\t/t\t/s/b4";         // cut short by a crash
  int damaged = 0;
  const std::vector<HistoryRecord> r = parse_history(text, damaged);
  // The five are the garbage line, the apply with time x, the apply with six fields, the prune
  // with time 4x, and the last line, which has all seven fields but no line feed. The empty line
  // and the two marks for /s/unknown are passed over uncounted.
  EXPECT_EQ(damaged, 5);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].time, 10);
  EXPECT_EQ(r[0].program, "torvane");
  EXPECT_EQ(r[0].files, 2);
  EXPECT_EQ(r[0].replacements, 3);
  EXPECT_EQ(r[0].root, "/t");
  EXPECT_EQ(r[0].backup_dir, "/s/b1");
  EXPECT_TRUE(r[0].undone);
  EXPECT_EQ(r[0].pruned, 0);
  EXPECT_EQ(r[1].program, "torvane-console");
  EXPECT_FALSE(r[1].undone);
  EXPECT_EQ(r[1].pruned, 42);
}

TEST(History, TwoWritersAtOnceKeepEveryLineWhole) {
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  const std::string path = (tmp / "history.tsv").string();
  // A line cut short by a crash is ended before the next one.
  testing::write_bytes(tmp / "history.tsv", "apply\t1\tcut");
  constexpr int kLines = 200;
  // Both processes run the loop below, each opening and locking the file anew for every line, so
  // their appends can interleave only between lines.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  const std::string who = child == 0 ? "child" : "parent";
  std::string err;
  for (int i = 0; i < kLines; ++i) {
    if (!append_history_line(path,
                             {"apply", std::to_string(i + 1), who, "1", "1",
                              "/t", "/s/" + who + std::to_string(i)},
                             err)) {
      // _exit ends the child without running destructors or the test runner's exit handlers, which
      // belong to the parent.
      if (child == 0) _exit(1);
      FAIL() << err;
    }
  }
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  int damaged = 0;
  const std::vector<HistoryRecord> r =
      parse_history(testing::read_bytes(tmp / "history.tsv"), damaged);
  // The damaged line is the seeded one, which has three fields once the first append has ended it.
  // The 200 lines of each process give 400 records.
  EXPECT_EQ(damaged, 1);
  EXPECT_EQ(r.size(), 2u * kLines);
  EXPECT_FALSE(append_history_line(path, {"apply", "a\tb"}, err));
}

TEST(History, ReadingWithNoStateDirectoryYetMakesNothing) {
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  const std::filesystem::path base = tmp / "state";
  testing::ScopedEnv state("XDG_STATE_HOME", base.string());
  std::vector<HistoryRecord> records;
  int damaged = 0;
  std::string err;
  ASSERT_TRUE(read_history(records, damaged, err)) << err;
  EXPECT_TRUE(records.empty());
  EXPECT_FALSE(std::filesystem::exists(base));
  // The first record makes the directory; the reader then finds it.
  HistoryRecord r;
  // An apply with an empty program or backup directory would be counted as damaged on reading. The
  // time stays 0, so record_apply fills in the current one.
  r.program = "torvane";
  r.root = "/t";
  r.backup_dir = "/s/b1";
  ASSERT_TRUE(record_apply(r, err)) << err;
  ASSERT_TRUE(read_history(records, damaged, err)) << err;
  EXPECT_EQ(records.size(), 1u);
}

TEST(History, RecordedPathsAreAbsoluteAndNormal) {
  // Neither a nor /x/y has to exist, because the dots are resolved on the text alone.
  const std::string cwd = std::filesystem::current_path().string();
  const struct {
    std::string given, recorded;
  } cases[] = {
      {"tree", cwd + "/tree"},
      {"./a/../tree", cwd + "/tree"},
      {"/x/./y/../z", "/x/z"},
      // The extended form of a Windows path stays as it is.
      {"\\\\?\\C:\\Users\\u\\b", "\\\\?\\C:\\Users\\u\\b"},
  };
  for (const auto& c : cases) EXPECT_EQ(recorded_path(c.given), c.recorded) << c.given;
}

}  // namespace
}  // namespace torvane
