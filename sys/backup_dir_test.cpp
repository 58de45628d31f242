#include "sys/backup_dir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sys/test_support.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;

// The name without its "-N" suffix.
std::string stamp_of(const std::string& name) {
  return name.substr(0, std::string(".torvane-backup-YYYYmmdd-HHMMSS").size());
}

// make_backup_dir's directory, or "" when it failed.
std::string new_backup_dir(std::string& err) {
  std::string dir;
  return make_backup_dir("", dir, err) ? dir : "";
}

TEST(BackupDir, NameIsTimeStampedAndProbesWhileTaken) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  testing::ScopedChdir cd(dir.path());
  std::string err;
  // Two calls in the same second: the second gets "-1", the third "-2". A
  // second boundary may fall between calls, so retry until three share one.
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::string a = new_backup_dir(err);
    std::string b = new_backup_dir(err);
    std::string c = new_backup_dir(err);
    ASSERT_TRUE(err.empty()) << err;
    EXPECT_TRUE(std::regex_match(
        a, std::regex(R"(\.torvane-backup-\d{8}-\d{6}(-\d+)?)")))
        << a;
    EXPECT_TRUE(fs::is_directory(dir / a));
    // Only its owner may read the old text or change what undo writes.
    struct stat st;
    ASSERT_EQ(stat((dir / a).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    if (stamp_of(a) == stamp_of(c) && a == stamp_of(a)) {
      EXPECT_EQ(b, a + "-1");
      EXPECT_EQ(c, a + "-2");
      return;
    }
  }
  FAIL() << "no three calls fell in the same second";
}

TEST(BackupDir, AFileOfTheSameNameIsPassedOver) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  testing::ScopedChdir cd(dir.path());
  std::string err;
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::string probe = new_backup_dir(err);
    ASSERT_FALSE(probe.empty()) << err;
    const std::string base = stamp_of(probe);
    // Occupy the next free name with a plain file.
    std::string next = probe == base ? base + "-1"
                                     : base + "-" +
                                           std::to_string(std::stoi(probe.substr(base.size() + 1)) + 1);
    testing::write_bytes(dir / next, "x");
    std::string got = new_backup_dir(err);
    if (stamp_of(got) != base) continue;  // the second changed in between
    EXPECT_NE(got, next);
    EXPECT_TRUE(fs::is_directory(dir / got));
    EXPECT_EQ(testing::read_bytes(dir / next), "x");
    return;
  }
  FAIL() << "no two calls fell in the same second";
}

// Many threads and processes at once never share a directory.
TEST(BackupDir, ConcurrentCallersGetDistinctDirectories) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  testing::ScopedChdir cd(dir.path());

  constexpr int kProcs = 4, kThreads = 8, kPerThread = 5;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kThreads * kPerThread; ++i) {
        std::string err;
        ok = ok && !new_backup_dir(err).empty();
      }
      _exit(ok ? 0 : 1);
    }
    kids.push_back(pid);
  }
  std::vector<std::vector<std::string>> names(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&names, t] {
      for (int i = 0; i < kPerThread; ++i) {
        std::string err;
        names[t].push_back(new_backup_dir(err));
      }
    });
  }
  for (auto& th : threads) th.join();
  for (pid_t pid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> mine;
  for (const auto& list : names) {
    for (const auto& n : list) {
      EXPECT_FALSE(n.empty());
      EXPECT_TRUE(mine.insert(n).second) << "handed out twice: " << n;
    }
  }
  size_t on_disk = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    (void)e;
    ++on_disk;
  }
  // Every call in every process made a directory of its own.
  EXPECT_EQ(on_disk, size_t{(kProcs + 1) * kThreads * kPerThread});
}

TEST(BackupDir, UnwritableDirectoryIsAnError) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  fs::create_directory(dir / "locked");
  std::string err, got;
  {
    // The immutable flag refuses new entries even to root.
    testing::ImmutableFlag lock(dir / "locked");
    if (!lock.ok()) GTEST_SKIP() << "chattr +i is not available here";
    testing::ScopedChdir cd(dir / "locked");
    EXPECT_FALSE(make_backup_dir("", got, err));
  }
  EXPECT_EQ(got, "");
  EXPECT_NE(err.find("cannot create backup directory .torvane-backup-"),
            std::string::npos)
      << err;
}

}  // namespace
}  // namespace torvane
