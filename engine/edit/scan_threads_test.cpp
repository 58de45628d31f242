// The grouped scan on several threads against the same scan on one.
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/edit/scan.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::write_bytes;

// Everything a scan returns, as one comparable text.
std::string describe(const ScanResult& r) {
  std::string out = "error=" + r.error + " done=" + std::to_string(r.files_done) +
                    " of " + std::to_string(r.files_total) +
                    " total=" + std::to_string(r.total) +
                    (r.cancelled ? " cancelled" : "") + "\n";
  for (const FileGroup& g : r.groups) {
    out += g.path + " " + g.hash + " " + std::to_string(g.mtime) + " " +
           std::to_string(g.size) + "\n";
    for (const MatchItem& i : g.items)
      out += "  " + std::to_string(i.line) + " x" + std::to_string(i.count) +
             " [" + i.text + "] -> [" + i.new_text + "]\n";
  }
  return out;
}

ScanResult scan_with(int threads, const fs::path& root, const std::string& find,
                     const std::string& repl, bool replace_mode,
                     const std::atomic<bool>* cancel = nullptr,
                     std::atomic<int32_t>* done = nullptr) {
  ScopedEnv env("TORVANE_THREADS", std::to_string(threads));
  return scan_groups(root.string(), find, repl, Opts(), replace_mode, cancel,
                     done, nullptr);
}

// A tree of `files` files of random lines over a small alphabet, with a
// few CRLF ends, empty files and a binary one.
void random_tree(const fs::path& root, std::mt19937& rng, int files,
                 int lines_per_file) {
  const char* words[] = {"foo", "bar", "fob", "Foo", "baz", "o", "", "f"};
  for (int f = 0; f < files; ++f) {
    const fs::path dir = root / ("d" + std::to_string(rng() % 4));
    fs::create_directories(dir);
    std::string content;
    const int lines = static_cast<int>(rng() % lines_per_file);
    for (int l = 0; l < lines; ++l) {
      for (int w = 0, n = static_cast<int>(rng() % 5); w < n; ++w) {
        content += words[rng() % 8];
        content += ' ';
      }
      content += rng() % 7 == 0 ? "\r\n" : "\n";
    }
    if (f % 17 == 5) content += '\0';
    write_bytes(dir / ("f" + std::to_string(f) + ".txt"), content);
  }
}

// `files` files of `lines` copies of `line`, named in walk order.
void uniform_tree(const fs::path& root, int files, int lines,
                  const std::string& line) {
  std::string content;
  for (int i = 0; i < lines; ++i) content += line;
  for (int f = 0; f < files; ++f)
    write_bytes(root / ("f" + std::to_string(100 + f) + ".txt"), content);
}

TEST(ScanThreads, GroupsEqualTheOneThreadScan) {
  std::mt19937 rng(18);
  const struct {
    const char* find;
    const char* repl;
    bool replace_mode;
  } patterns[] = {{"foo", "X", true},     {"fo[ob]", "\\0", false},
                  {"(b)a(r|z)", "\\2\\1", true}, {"^f", "", true},
                  {"o*", "-", true},       {"Foo|bar", "bar", true}};
  for (int round = 0; round < 3; ++round) {
    testing::TempDir dir;
    ASSERT_TRUE(dir.ok());
    random_tree(dir.path(), rng, 60, round == 2 ? 3000 : 40);
    for (const auto& p : patterns) {
      const std::string one =
          describe(scan_with(1, dir.path(), p.find, p.repl, p.replace_mode));
      for (int threads : {2, 3, 8}) {
        EXPECT_EQ(describe(scan_with(threads, dir.path(), p.find, p.repl,
                                     p.replace_mode)),
                  one)
            << p.find << " on " << threads << " threads, round " << round;
      }
    }
  }
}

// Past the item cap every later file gives only its first line, and where
// the cap falls depends on every file before it.
TEST(ScanThreads, TheCapFallsWhereItFallsOnOneThread) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  uniform_tree(dir.path(), 40, 300, "foo foo\nbar\n");
  const ScanResult one = scan_with(1, dir.path(), "foo", "x", true);
  ASSERT_GT(one.total, kScanItemCap - 1000);
  for (int threads : {2, 3, 8})
    EXPECT_EQ(describe(scan_with(threads, dir.path(), "foo", "x", true)),
              describe(one))
        << threads << " threads";
}

TEST(ScanThreads, ACancelledScanIsAPrefixOfTheFullOne) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  uniform_tree(dir.path(), 60, 20000, "foo line\n");
  const ScanResult full = scan_with(1, dir.path(), "foo", "bar", false);

  std::atomic<bool> set{true};
  for (int threads : {1, 2, 8}) {
    const ScanResult none =
        scan_with(threads, dir.path(), "foo", "bar", false, &set);
    EXPECT_TRUE(none.cancelled);
    EXPECT_EQ(none.files_done, 0);
    EXPECT_TRUE(none.groups.empty());
    EXPECT_EQ(none.files_total, 0);  // the walk stopped at once
  }

  for (int threads : {1, 2, 8}) {
    for (int at : {1, 5, 20}) {
      std::atomic<bool> cancel{false}, finished{false};
      std::atomic<int32_t> done{0};
      std::thread canceller([&] {
        while (done.load() < at && !finished.load()) std::this_thread::yield();
        cancel = true;
      });
      const ScanResult r =
          scan_with(threads, dir.path(), "foo", "bar", false, &cancel, &done);
      finished = true;
      canceller.join();
      const std::string name =
          std::to_string(threads) + " threads, cancel at " + std::to_string(at);
      if (!r.cancelled) {  // the scan was quicker than the canceller
        EXPECT_EQ(describe(r), describe(full)) << name;
        continue;
      }
      ASSERT_GE(r.files_done, at) << name;
      // Every group is the full scan's, in order; the file being read when
      // the cancel came may be missing, no other.
      ASSERT_LE(r.groups.size(), static_cast<size_t>(r.files_done)) << name;
      ASSERT_GE(r.groups.size() + 1, static_cast<size_t>(r.files_done)) << name;
      int32_t total = 0;
      for (size_t g = 0; g < r.groups.size(); ++g) {
        EXPECT_EQ(r.groups[g].path, full.groups[g].path) << name;
        EXPECT_EQ(r.groups[g].items.size(), full.groups[g].items.size()) << name;
        for (const MatchItem& i : r.groups[g].items) total += i.count;
      }
      EXPECT_EQ(r.total, total) << name;
    }
  }
}

}  // namespace
}  // namespace torvane
