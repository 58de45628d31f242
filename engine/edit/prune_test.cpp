/*
 * Builds directories, files and links of known age, prunes them against a fixed time and checks
 * what is left on disk as well as what the outcome reports. A second test covers a directory that
 * cannot be listed.
 */
#include "engine/edit/prune.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sys/file_time.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;
using testing::write_bytes;

constexpr int64_t kDay = 86400LL * 1000000000LL;
// A fixed time, with every age set relative to it, keeps the results independent of the clock.
constexpr int64_t kNow = 20000 * kDay;

// What stands in the backups directory, how many days old, and whether
// a prune of 7 days takes it.
TEST(Prune, TakesOnlyOldBackupDirectoriesOfItsOwnDirectory) {
  testing::TempDir tmp;
  const fs::path home = tmp / "backups", away = tmp / "elsewhere";
  fs::create_directories(home);
  fs::create_directories(away / ".torvane-backup-20000101-000000");
  struct Case {
    const char* name;
    int64_t age_days;
    enum { kDir, kFile, kLinkToOldDir } kind;
    bool removed;
  } cases[] = {
      {".torvane-backup-20240101-000000", 30, Case::kDir, true},
      {".torvane-backup-20240101-000000-1", 8, Case::kDir, true},
      {".torvane-backup-20250101-000000", 6, Case::kDir, false},
      {".torvane-backup-20250101-000001", 0, Case::kDir, false},
      {"kept-old", 30, Case::kDir, false},  // not a backup's name
      {".torvane-backup-file", 30, Case::kFile, false},
      {".torvane-backup-link", 30, Case::kLinkToOldDir, false},
  };
  std::string err;
  const fs::path old_away = away / ".torvane-backup-20000101-000000";
  write_bytes(old_away / "0-a.txt", "kept\n");
  // The link's target is made old too, so that age cannot be what spares it.
  ASSERT_TRUE(set_file_mtime_ns(old_away, kNow - 30 * kDay, err)) << err;
  for (const Case& c : cases) {
    const fs::path p = home / c.name;
    if (c.kind == Case::kDir) {
      fs::create_directory(p);
      write_bytes(p / "manifest.tsv", "");
    } else if (c.kind == Case::kFile) {
      write_bytes(p, "");
    } else {
      fs::create_directory_symlink(old_away, p);
      // The link is given no time of its own: prune_backups drops it by its type before it reads a
      // time.
      continue;
    }
    // The time is set last, because creating manifest.tsv updates the directory's own last-write
    // time.
    ASSERT_TRUE(set_file_mtime_ns(p, kNow - c.age_days * kDay, err)) << err;
  }
  const PruneOutcome out = prune_backups(home.string(), 7, kNow);
  // The message is built only on failure, when there is a first problem to show.
  EXPECT_TRUE(out.problems.empty()) << out.problems[0];
  std::vector<std::string> removed;
  for (const Case& c : cases) {
    EXPECT_EQ(!fs::exists(fs::symlink_status(home / c.name)), c.removed)
        << c.name;
    if (c.removed) removed.push_back((home / c.name).string());
  }
  // The order counts here: prune_backups sorts by path, and the rows to be removed are listed in
  // that order.
  EXPECT_EQ(out.removed, removed);
  EXPECT_TRUE(fs::exists(old_away / "0-a.txt"));

  // 0 days takes every backup left; a count of days past the epoch none.
  EXPECT_TRUE(prune_backups(home.string(), 1LL << 60, kNow).removed.empty());
  // The two left are 6 and 0 days old. The age test is strict, so the directory stamped exactly
  // kNow is taken only once the time is a nanosecond later.
  EXPECT_EQ(prune_backups(home.string(), 0, kNow + 1).removed.size(), 2u);
  EXPECT_TRUE(fs::exists(old_away / "0-a.txt"));
}

TEST(Prune, AMissingDirectoryIsAProblem) {
  const PruneOutcome out = prune_backups("/nonexistent-backups", 1, kNow);
  EXPECT_TRUE(out.removed.empty());
  ASSERT_EQ(out.problems.size(), 1u);
  EXPECT_TRUE(out.problems[0].starts_with("/nonexistent-backups: "));
}

}  // namespace
}  // namespace torvane
