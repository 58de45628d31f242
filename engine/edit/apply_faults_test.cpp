// apply_groups under faults: files swapped, edited or planted between the
// check and the write, another run writing a file under its lock, a file
// reached under two names, a write whose put-back fails, and a run killed
// in the middle of its writes.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "engine/edit/apply.h"
#include "engine/edit/manifest.h"
#include "engine/edit/restore.h"
#include "engine/edit/scan.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

using Files = std::map<std::string, std::string>;  // path under the test dir

void write_files(const Files& files) {
  for (const auto& [name, content] : files) {
    const fs::path parent = fs::path(name).parent_path();
    if (!parent.empty()) fs::create_directories(parent);
    write_bytes(name, content);
  }
}

// Writes `content` over the file at `path` in place and puts its last-write
// time back: an edit that only the content tells.
void edit_keeping_time(const std::string& path, const std::string& content) {
  const int64_t mtime = testing::mtime_of(path);
  write_bytes(path, content);
  ASSERT_TRUE(testing::set_mtime(path, mtime));
}

std::string only_backup_dir() {
  for (const auto& e : fs::directory_iterator(".")) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".torvane-backup-", 0) == 0) return name;
  }
  return "";
}

// Each row: files under the working directory (the root is "src"), an
// optional change to the tree before the scan, a fault made by the hook just
// before the rewrite of `hook_path`, and what must be on disk and in the
// report afterwards.
TEST(ApplyFaults, Table) {
  // Another run of ours, which holds a file's lock while it writes it.
  std::thread other_run;
  const struct {
    const char* name;
    Files files;
    std::function<void()> plant;  // before the scan
    std::function<void(std::vector<FileGroup>&)> choose;
    std::string hook_path;
    std::function<void()> fault;  // by the hook
    Files after;
    int32_t written;
    std::vector<std::string> conflicts;
    std::map<std::string, std::string> failures;  // path -> part of reason
  } cases[] = {
      {"symbolic link swapped in before the write",
       {{"src/a.txt", "foo\n"}, {"src/b.txt", "foo\n"}, {"victim", "foo\n"}},
       nullptr, nullptr, "src/a.txt",
       [] {
         fs::remove("src/a.txt");
         fs::create_symlink("../victim", "src/a.txt");
       },
       {{"victim", "foo\n"}, {"src/b.txt", "bar\n"}}, 1, {"src/a.txt"}, {}},
      {"directory above swapped for a link",
       {{"src/d/a.txt", "foo\n"}, {"elsewhere/a.txt", "foo\n"}}, nullptr,
       nullptr, "src/d/a.txt",
       [] {
         fs::rename("src/d", "src/d.old");
         fs::create_directory_symlink("../elsewhere", "src/d");
       },
       {{"elsewhere/a.txt", "foo\n"}, {"src/d.old/a.txt", "foo\n"}}, 0,
       {"src/d/a.txt"}, {}},
      {"FIFO swapped in before the write",
       {{"src/a.txt", "foo\n"}, {"src/b.txt", "foo\n"}}, nullptr, nullptr,
       "src/a.txt",
       [] {
         fs::remove("src/a.txt");
         ASSERT_EQ(mkfifo("src/a.txt", 0600), 0);
       },
       {{"src/b.txt", "bar\n"}}, 1, {"src/a.txt"}, {}},
      {"another file renamed over it",
       {{"src/a.txt", "foo\n"}, {"other", "foo\n"}}, nullptr, nullptr,
       "src/a.txt", [] { fs::rename("other", "src/a.txt"); },
       {{"src/a.txt", "foo\n"}}, 0, {"src/a.txt"}, {}},
      {"edited after its check",
       {{"src/a.txt", "foo\n"}, {"src/b.txt", "foo\n"}}, nullptr, nullptr,
       "src/a.txt", [] { write_bytes("src/a.txt", "foo edited\n"); },
       {{"src/a.txt", "foo edited\n"}, {"src/b.txt", "bar\n"}}, 1,
       {"src/a.txt"}, {}},
      {"edited after its check, its size and time kept",
       {{"src/a.txt", "foo\n"}, {"src/b.txt", "foo\n"}}, nullptr, nullptr,
       "src/a.txt", [] { edit_keeping_time("src/a.txt", "fox\n"); },
       {{"src/a.txt", "fox\n"}, {"src/b.txt", "bar\n"}}, 1, {"src/a.txt"},
       {}},
      {"written meanwhile by another run under its lock",
       {{"src/a.txt", "foo\n"}, {"src/b.txt", "foo\n"}}, nullptr, nullptr,
       "src/a.txt",
       [&other_run] {
         const int fd = open("src/a.txt", O_RDWR | O_CLOEXEC);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(flock(fd, LOCK_EX), 0);
         // The apply must wait for the lock, and then find the change.
         other_run = std::thread([fd] {
           std::this_thread::sleep_for(std::chrono::milliseconds(200));
           edit_keeping_time("src/a.txt", "fox\n");
           close(fd);
         });
       },
       {{"src/a.txt", "fox\n"}, {"src/b.txt", "bar\n"}}, 1, {"src/a.txt"},
       {}},
      {"planted link out of the root",
       {{"src/a.txt", "foo\n"}, {"other/hosts", "foo\n"}},
       [] { fs::create_symlink("../other/hosts", "src/notes.txt"); }, nullptr,
       "", nullptr, {{"src/a.txt", "bar\n"}, {"other/hosts", "foo\n"}}, 1, {},
       {{"src/notes.txt", "outside"}}},
      {"link to a file of the tree: written once",
       {{"src/a.txt", "foo 1\nfoo 2\n"}},
       [] { fs::create_symlink("a.txt", "src/b-link.txt"); },
       [](std::vector<FileGroup>& g) {
         ASSERT_EQ(g.size(), 2u);
         g[0].items[1].selected = false;  // kept in src/a.txt's group
       },
       "", nullptr, {{"src/a.txt", "bar 1\nfoo 2\n"}}, 1, {},
       {{"src/b-link.txt", "same file as src/a.txt"}}},
      {"link inside the tree to a file of the tree is written through",
       {{"src/real/a.txt", "foo\n"}},
       [] { fs::create_symlink("real/a.txt", "src/0-link.txt"); },
       [](std::vector<FileGroup>& g) { g.pop_back(); }, "", nullptr,
       {{"src/real/a.txt", "bar\n"}}, 1, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempWorkDir dir;
    ASSERT_TRUE(dir.ok());
    write_files(c.files);
    if (c.plant) c.plant();
    ScanResult scan = scan_groups("src", "foo", "bar", Opts(), true);
    if (c.choose) c.choose(scan.groups);
    bool hooked = false;
    ApplyReport report =
        apply_groups(scan.groups, true, "src", "", [&](const std::string& path) {
          if (path != c.hook_path || !c.fault) return;
          hooked = true;
          c.fault();
        });
    if (other_run.joinable()) other_run.join();
    EXPECT_EQ(hooked, c.fault != nullptr);
    EXPECT_EQ(report.files, c.written);
    EXPECT_EQ(report.conflicts, c.conflicts);
    std::map<std::string, std::string> failures;
    for (const auto& f : report.failures) failures[f.path] = f.reason;
    ASSERT_EQ(failures.size(), c.failures.size());
    for (const auto& [path, part] : c.failures) {
      EXPECT_NE(failures[path].find(part), std::string::npos)
          << path << ": " << failures[path];
    }
    for (const auto& [name, content] : c.after) {
      EXPECT_EQ(read_bytes(name), content) << name;
    }
  }
}

// Killed while the second of three files is being rewritten (emptied, not
// yet refilled): every file is in the manifest with its copy, so undo puts
// the whole tree back.
TEST(ApplyFaults, KilledDuringARewriteLeavesEveryFileRecoverable) {
  testing::TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  const Files before = {{"src/a.txt", "foo a\n"},
                        {"src/b.txt", "foo b\n"},
                        {"src/c.txt", "foo c\n"}};
  write_files(before);
  ScanResult scan = scan_groups("src", "foo", "bar", Opts(), true);
  ASSERT_EQ(scan.groups.size(), 3u);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int calls = 0;
    apply_groups(scan.groups, true, "src", "", [&](const std::string& path) {
      if (++calls == 2) {
        truncate(path.c_str(), 0);
        raise(SIGKILL);
      }
    });
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(read_bytes("src/a.txt"), "bar a\n");
  EXPECT_EQ(read_bytes("src/b.txt"), "");
  EXPECT_EQ(read_bytes("src/c.txt"), "foo c\n");

  const std::string backup = only_backup_dir();
  ASSERT_NE(backup, "");
  const auto entries = parse_manifest(read_bytes(fs::path(backup) / "manifest.tsv"));
  ASSERT_EQ(entries.size(), 3u);
  std::string err;
  EXPECT_EQ(restore_backup(backup, err), 3);
  EXPECT_EQ(err, "");
  for (const auto& [name, content] : before) EXPECT_EQ(read_bytes(name), content);
}

// The write fails on a full disk and the put-back fails as well (its copy
// is gone): nothing after it is touched, and everything is reported.
TEST(ApplyFaults, StopsAfterAFileThatCouldNotBePutBack) {
  testing::TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  fs::create_directories("src/full");
  testing::TmpfsMount mount(dir.path() / "src/full", "64k");
  if (!mount.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  std::string old;
  for (int i = 0; i < 1500; ++i) old += "x\n";
  write_files({{"src/full/big.txt", old}, {"src/later.txt", "x\n"}});
  // Every "x" becomes 64 bytes: far more than the tmpfs holds.
  ScanResult scan = scan_groups("src", "x", std::string(64, 'y'), Opts(), true);
  ASSERT_EQ(scan.groups.size(), 2u);

  ApplyReport report = apply_groups(scan.groups, true, "src", "", [](const std::string& path) {
    if (path == "src/full/big.txt") fs::remove(fs::path(only_backup_dir()) / "0-big.txt");
  });
  EXPECT_EQ(report.files, 0);
  ASSERT_EQ(report.failures.size(), 2u);
  EXPECT_EQ(report.failures[0].path, "src/full/big.txt");
  EXPECT_NE(report.failures[0].reason.find("No space left on device"), std::string::npos)
      << report.failures[0].reason;
  EXPECT_NE(report.failures[0].reason.find("putting the copy back failed too"),
            std::string::npos)
      << report.failures[0].reason;
  EXPECT_EQ(report.failures[1].path, "src/later.txt");
  EXPECT_NE(report.failures[1].reason.find("not written"), std::string::npos);
  EXPECT_EQ(report.error, "2 files failed");
  EXPECT_EQ(read_bytes("src/later.txt"), "x\n");
}

}  // namespace
}  // namespace torvane
