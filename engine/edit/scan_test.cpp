#include "engine/edit/scan.h"

#include <thread>

#include <gtest/gtest.h>

#include "sys/file_time.h"
#include "sys/sha256.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;
using testing::write_bytes;

struct Item {
  int32_t line;
  std::string text, new_text;
  int32_t count;
};

void expect_items(const FileGroup& g, const std::vector<Item>& want) {
  ASSERT_EQ(g.items.size(), want.size()) << g.path;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(g.items[i].line, want[i].line) << g.path << " item " << i;
    EXPECT_EQ(g.items[i].text, want[i].text) << g.path << " item " << i;
    EXPECT_EQ(g.items[i].new_text, want[i].new_text) << g.path << " item " << i;
    EXPECT_EQ(g.items[i].count, want[i].count) << g.path << " item " << i;
    EXPECT_TRUE(g.items[i].selected);
  }
}

TEST(Scan, GroupsLinesPerFileWithWhatTheyBecome) {
  const struct {
    const char* name;
    std::map<std::string, std::string> files;
    std::string find, repl;
    bool replace_mode;
    // Expected groups by file name, in walk order.
    std::vector<std::pair<std::string, std::vector<Item>>> groups;
    int32_t total;
  } cases[] = {
      {"two files",
       {{"a.txt", "foo one\nfoo two\nkeep\n"}, {"b.txt", "foo bee\n"}},
       "foo", "bar", true,
       {{"a.txt", {{1, "foo one", "bar one", 1}, {2, "foo two", "bar two", 1}}},
        {"b.txt", {{1, "foo bee", "bar bee", 1}}}},
       3},
      {"search only keeps the text",
       {{"a.txt", "foo one\nfoo two\nkeep\n"}}, "foo", "bar", false,
       {{"a.txt", {{1, "foo one", "foo one", 1}, {2, "foo two", "foo two", 1}}}},
       2},
      {"replacement equal to the match", {{"a.txt", "a\nbab\n"}}, "a", "a",
       true, {}, 0},
      {"three matches on a line", {{"a.txt", "x\nfoo foo foo\n"}}, "foo",
       "f", true, {{"a.txt", {{2, "foo foo foo", "f f f", 3}}}}, 3},
      {"crlf lines lose their carriage return",
       {{"a.txt", "foo\r\nno\r\nfoo\r\r\n"}}, "foo", "bar", true,
       {{"a.txt", {{1, "foo", "bar", 1}, {3, "foo\r", "bar\r", 1}}}}, 2},
      {"last line without line feed", {{"a.txt", "x\nfoo"}}, "foo", "bar",
       true, {{"a.txt", {{2, "foo", "bar", 1}}}}, 1},
      {"group references", {{"a.txt", "key=value\n"}}, R"((\w+)=(\w+))",
       R"(\2=\1)", true, {{"a.txt", {{1, "key=value", "value=key", 1}}}}, 1},
      {"binary and match-free files leave no group",
       {{"a.bin", std::string("foo\0", 4)}, {"b.txt", "nothing\n"}}, "foo",
       "bar", true, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    ASSERT_TRUE(dir.ok());
    for (const auto& [name, content] : c.files) write_bytes(dir / name, content);
    ScanResult r = scan_groups(dir.path().string(), c.find, c.repl, Opts(),
                               c.replace_mode);
    EXPECT_EQ(r.error, "");
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.files_total, static_cast<int32_t>(c.files.size()));
    EXPECT_EQ(r.files_done, r.files_total);
    EXPECT_EQ(r.total, c.total);
    ASSERT_EQ(r.groups.size(), c.groups.size());
    for (size_t i = 0; i < c.groups.size(); ++i) {
      const FileGroup& g = r.groups[i];
      const fs::path path = dir / c.groups[i].first;
      EXPECT_EQ(g.path, path.string());
      expect_items(g, c.groups[i].second);
      // The fingerprint is that of the bytes on disk.
      const std::string& content = c.files.at(c.groups[i].first);
      EXPECT_EQ(g.hash, sha256_hex(content));
      EXPECT_EQ(g.size, content.size());
      EXPECT_EQ(g.mtime, testing::mtime_of(path));
      EXPECT_NE(g.mtime, 0);
      EXPECT_TRUE(g.selected);
      EXPECT_TRUE(g.expanded);
      EXPECT_EQ(g.archive, "");
      EXPECT_EQ(g.member, "");
      EXPECT_EQ(g.fmt, "");
    }
  }
}

// A long file is searched piece by piece; line numbers, line ends and lines
// longer than a piece come out as if it were searched whole.
TEST(Scan, LongFilesKeepTheirLineNumbers) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string content;
  std::vector<Item> want;
  const std::string long_line = std::string(100000, 'z') + "foo";
  for (int32_t n = 1; n <= 60000; ++n) {
    std::string line = "line " + std::to_string(n);
    if (n == 30000) line = long_line;
    const bool hit = n == 1 || n % 7919 == 0 || n == 30000 || n == 60000;
    if (hit && n != 30000) line += " foo";
    content += line + (n % 2 ? "\r\n" : "\n");
    if (hit) {
      std::string now = line;
      now.replace(now.size() - 3, 3, "bar");
      want.push_back({n, line, now, 1});
    }
  }
  content.pop_back();  // the last line has no line feed
  write_bytes(dir / "long.txt", content);
  ScanResult r = scan_groups(dir.path().string(), "foo", "bar", Opts(), true);
  ASSERT_EQ(r.groups.size(), 1u);
  expect_items(r.groups[0], want);
  EXPECT_EQ(r.groups[0].size, content.size());
  EXPECT_EQ(r.groups[0].hash, sha256_hex(content));
}

TEST(Scan, PatternErrorsTouchNoFile) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  write_bytes(dir / "a.txt", "foo\n");
  std::atomic<int32_t> done{-1}, total{-1};
  for (const auto& [find, error] :
       std::vector<std::pair<std::string, std::string>>{
           {"", "type a Find pattern (live)"}, {"(", "bad regex: "}}) {
    ScanResult r = scan_groups(dir.path().string(), find, "x", Opts(), true,
                               nullptr, &done, &total);
    EXPECT_EQ(r.error.rfind(error, 0), 0u) << r.error;
    EXPECT_GT(r.error.size(), find.empty() ? 0 : error.size());
    EXPECT_TRUE(r.groups.empty());
    EXPECT_EQ(r.files_total, 0);
    EXPECT_EQ(r.files_done, 0);
    EXPECT_EQ(done.load(), -1);
    EXPECT_EQ(total.load(), -1);
  }
}

// A line on which the matcher gives up is named in the result's warnings
// (the scan itself prints nothing), never taken for a line without a match,
// and never offered for rewriting.
TEST(Scan, MatcherLimitsAreWarnedAbout) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string run(60, 'a');  // exponential for the pattern below
  write_bytes(dir / "a.txt", "ok 1\n" + run + "\nok 3\nok " + run + "\n");
  ::testing::internal::CaptureStderr();
  ScanResult r = scan_groups(dir.path().string(), "(a|a)*c|ok", "X", Opts(),
                             true);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const std::string file = (dir / "a.txt").string();
  EXPECT_EQ(r.warnings,
            (std::vector<std::string>{
                file + ":2: pattern too complex for this line, skipped",
                file + ":4: pattern too complex for this line, skipped"}));
  ASSERT_EQ(r.groups.size(), 1u);
  expect_items(r.groups[0], {{1, "ok 1", "X 1", 1}, {3, "ok 3", "X 3", 1}});
  EXPECT_EQ(r.total, 2);
}

// `n` lines, each holding one "x".
std::string lines_of_x(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "x\n";
  return out;
}

TEST(Scan, ItemCap) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  // 9,999 matches on one line, then a file with five matching lines: only
  // the first of them can still come in, and so for every later file.
  std::string many;
  for (int i = 0; i < 9999; ++i) many += "x ";
  write_bytes(dir / "1.txt", many + "\n");
  write_bytes(dir / "2.txt", lines_of_x(5));
  write_bytes(dir / "3.txt", "y\nx\nx\n");
  ScanResult r = scan_groups(dir.path().string(), "x", "z", Opts(), true);
  ASSERT_EQ(r.groups.size(), 3u);
  EXPECT_EQ(r.groups[0].items.size(), 1u);
  EXPECT_EQ(r.groups[0].items[0].count, 9999);
  EXPECT_EQ(r.groups[1].items.size(), 1u);
  ASSERT_EQ(r.groups[2].items.size(), 1u);
  EXPECT_EQ(r.groups[2].items[0].line, 2);
  EXPECT_EQ(r.total, 10001);
  EXPECT_TRUE(r.capped);
  // The fingerprint is still that of the whole file.
  EXPECT_EQ(r.groups[1].size, 10u);
  EXPECT_EQ(r.groups[1].hash, sha256_hex(lines_of_x(5)));

  // One file of 20,000 matching lines: after item k the running total is
  // k + k, which first exceeds 10,000 at k = 5,001.
  testing::TempDir one;
  ASSERT_TRUE(one.ok());
  write_bytes(one / "big.txt", lines_of_x(20000));
  r = scan_groups(one.path().string(), "x", "z", Opts(), true);
  ASSERT_EQ(r.groups.size(), 1u);
  EXPECT_EQ(r.groups[0].items.size(), 5001u);
  EXPECT_EQ(r.groups[0].items.back().line, 5001);
  EXPECT_EQ(r.total, 5001);
  EXPECT_TRUE(r.capped);

  // The cap reached on a file's last matching line leaves nothing out; one
  // more matching line, also far below, is left out.
  struct Case {
    std::string content;
    bool capped;
  };
  const Case cases[] = {
      {lines_of_x(5000), false},
      {lines_of_x(5001), false},
      {lines_of_x(5001) + std::string(300000, '\n') + "x\n", true},
      {lines_of_x(5001) + std::string(300000, '\n') + "y\n", false},
  };
  for (const Case& c : cases) {
    write_bytes(one / "big.txt", c.content);
    r = scan_groups(one.path().string(), "x", "z", Opts(), true);
    EXPECT_EQ(r.capped, c.capped) << c.content.size();
  }
}

TEST(Scan, CountersAndCancel) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    write_bytes(dir / name, "foo\n");
  }
  write_bytes(dir / "d.bin", std::string("foo\0", 4));

  std::atomic<int32_t> done{-1}, total{-1};
  ScanResult r = scan_groups(dir.path().string(), "foo", "bar", Opts(), true,
                             nullptr, &done, &total);
  EXPECT_EQ(total.load(), 4);
  EXPECT_EQ(done.load(), 4);  // unreadable files count as started
  EXPECT_EQ(r.files_done, 4);
  EXPECT_EQ(r.groups.size(), 3u);

  std::atomic<bool> cancel{true};
  done = -1;
  total = -1;
  r = scan_groups(dir.path().string(), "foo", "bar", Opts(), true, &cancel,
                  &done, &total);
  // The walk itself stops at the cancel: no file was found.
  EXPECT_TRUE(r.cancelled);
  EXPECT_TRUE(r.groups.empty());
  EXPECT_EQ(r.files_done, 0);
  EXPECT_EQ(r.files_total, 0);
  EXPECT_EQ(total.load(), -1);
  EXPECT_EQ(done.load(), -1);
  EXPECT_EQ(r.total, 0);
}

// A cancel that comes while a long file is being read drops that file's
// group; the groups of the files before it stay.
TEST(Scan, CancelInTheMiddleOfAFileDropsItsGroup) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  write_bytes(dir / "1.txt", "foo\n");
  // Ten changed lines, then millions of lines that match without changing:
  // long enough that the cancel lands while the file is being read.
  std::string big;
  for (int i = 0; i < 10; ++i) big += "foo\n";
  big.reserve(8 * 1024 * 1024);
  while (big.size() + 2 <= 8 * 1024 * 1024) big += "b\n";
  write_bytes(dir / "2.txt", big);
  write_bytes(dir / "3.txt", "foo\n");

  std::atomic<bool> cancel{false}, finished{false};
  std::atomic<int32_t> done{0};
  std::thread canceller([&] {
    while (done.load() < 2 && !finished.load()) std::this_thread::yield();
    cancel = true;
  });
  // Every line matches; "foo" becomes "", "b" stays "b".
  ScanResult r = scan_groups(dir.path().string(), "(foo)|(b)", R"(\2)",
                             Opts(), true, &cancel, &done, nullptr);
  finished = true;
  canceller.join();
  ASSERT_TRUE(r.cancelled);
  EXPECT_EQ(r.files_done, 2);
  ASSERT_EQ(r.groups.size(), 1u);
  EXPECT_EQ(r.groups[0].path, (dir / "1.txt").string());
  EXPECT_EQ(r.total, 1);
}

// A cancel is seen inside a long file even where no line matches, so the
// line checkpoints never come: the file's group is still dropped. Whether
// the cancel lands before the file's last piece is up to the scheduler, so
// a few tries are allowed; a scan that never looks between pieces keeps the
// group every time.
TEST(Scan, CancelIsSeenWhereNoLineMatches) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string big = "foo\n";
  big.reserve(8 * 1024 * 1024);
  while (big.size() + 2 <= 8 * 1024 * 1024) big += "b\n";
  write_bytes(dir / "1.txt", big);
  write_bytes(dir / "2.txt", "foo\n");

  bool dropped = false;
  for (int attempt = 0; attempt < 20 && !dropped; ++attempt) {
    std::atomic<bool> cancel{false}, finished{false};
    std::atomic<int32_t> done{0};
    std::thread canceller([&] {
      while (done.load() < 1 && !finished.load()) std::this_thread::yield();
      cancel = true;
    });
    ScanResult r = scan_groups(dir.path().string(), "foo", "bar", Opts(),
                               true, &cancel, &done, nullptr);
    finished = true;
    canceller.join();
    ASSERT_TRUE(r.cancelled);
    EXPECT_EQ(r.files_done, 1);
    dropped = r.groups.empty();
    if (dropped) {
      EXPECT_EQ(r.total, 0);
    }
  }
  EXPECT_TRUE(dropped) << "the cancel was never seen inside the file";
}

}  // namespace
}  // namespace torvane
