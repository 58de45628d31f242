/*
 * Runs back_up_before_restore against a hand-made old backup in a temporary directory, then uses
 * restore_backup to see that both the undo and the undo of that undo give the expected bytes. The
 * fixture writes the root record, and each test fills the manifest through add. The tests change
 * into the empty "work" directory and pass "" as parent, so a new backup lands there and a
 * leftover one is easy to detect.
 */
#include "engine/edit/undo_backup.h"

#include <gtest/gtest.h>

#include "engine/edit/backup_root.h"
#include "engine/edit/manifest.h"
#include "engine/edit/restore.h"
#include "sys/real_path.h"
#include "sys/sha256.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;
using testing::mtime_of;
using testing::read_bytes;
using testing::set_mtime;
using testing::write_bytes;

class UndoBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    fs::create_directory(tmp_ / "work");
    backup_ = tmp_ / "old-backup";
    fs::create_directory(backup_);
    std::string real, err;
    ASSERT_TRUE(real_path(tmp_.path().string(), real, err)) << err;
    // The record holds the temporary directory as given and as resolved by real_path, which makes
    // the test files part of the recorded tree.
    ASSERT_TRUE(write_backup_root(backup_.string(), {tmp_.path().string(), real},
                                  err))
        << err;
  }

  // A backup of `target` whose copy holds `copy`.
  void add(const std::string& name, const fs::path& target,
           const std::string& copy) {
    write_bytes(backup_ / name, copy);
    // Rows collect in manifest_ and the whole text is written again on each call, so the manifest
    // keeps the order of the calls. The fixed time differs from the one the first test sets on
    // a.txt, so a restored time cannot come from this row.
    manifest_ += format_manifest_line(
        {name, target.string(), sha256_hex(copy), 1600000000000000000});
    write_bytes(backup_ / "manifest.tsv", manifest_);
  }

  testing::TempDir tmp_;
  fs::path backup_;
  std::string manifest_;
};

TEST_F(UndoBackupTest, AnUndoOfTheUndoBringsBackTheEditsSinceTheApply) {
  const fs::path a = tmp_ / "a.txt", b = tmp_ / "b.txt", gone = tmp_ / "gone";
  write_bytes(a, "bar one\nedited later\n");
  // The length 8 counts the NUL; without it the string would end after "bin".
  write_bytes(b, std::string("bin\0ary\n", 8));  // copied as raw bytes
  ASSERT_TRUE(set_mtime(a, 1700000000123456789));
  add("0-a.txt", a, "foo one\n");
  add("1-b.txt", b, "foo\n");
  add("2-gone", gone, "foo\n");  // no file now: nothing to keep

  testing::ScopedChdir in(tmp_ / "work");
  std::string saved, err;
  ASSERT_TRUE(back_up_before_restore(backup_.string(), "", saved, err)) << err;
  ASSERT_EQ(err, "");
  // rfind with position 0 looks for a prefix only. The path is relative, so the checks below
  // depend on still being in "work".
  ASSERT_EQ(saved.rfind(".torvane-backup-", 0), 0u);
  EXPECT_TRUE(fs::exists(saved + "/0-a.txt"));
  EXPECT_TRUE(fs::exists(saved + "/1-b.txt"));
  EXPECT_FALSE(fs::exists(saved + "/2-gone"));

  // The old backup lists three files, and the undo counts "gone" too. The saved one lists only the
  // two that existed, hence 2 below.
  EXPECT_EQ(restore_backup(backup_.string(), err), 3);
  EXPECT_EQ(read_bytes(a), "foo one\n");
  EXPECT_EQ(restore_backup(saved, err), 2);
  EXPECT_EQ(err, "");
  EXPECT_EQ(read_bytes(a), "bar one\nedited later\n");
  EXPECT_EQ(mtime_of(a), 1700000000123456789);
  EXPECT_EQ(read_bytes(b), std::string("bin\0ary\n", 8));
}

TEST_F(UndoBackupTest, NothingToKeepMakesNoDirectory) {
  testing::ScopedChdir in(tmp_ / "work");
  add("0-gone", tmp_ / "gone", "x\n");
  // Stale values show that a successful call with nothing to save still resets both outputs.
  std::string saved = "stale", err = "stale";
  EXPECT_TRUE(back_up_before_restore(backup_.string(), "", saved, err));
  EXPECT_EQ(saved, "");
  EXPECT_EQ(err, "");
  EXPECT_TRUE(fs::is_empty(tmp_ / "work"));
}

// The undo leaves a link at a listed path alone, so there is nothing of
// its to keep: what it points at is neither copied nor written.
TEST_F(UndoBackupTest, ALinkAtAListedPathIsPassedOver) {
  const fs::path a = tmp_ / "a.txt", link = tmp_ / "link.txt",
                 elsewhere = tmp_ / "elsewhere.txt";
  write_bytes(a, "kept\n");
  write_bytes(elsewhere, "not ours\n");
  std::error_code ec;
  fs::create_symlink(elsewhere, link, ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  add("0-a.txt", a, "old\n");
  add("1-link.txt", link, "old\n");
  testing::ScopedChdir in(tmp_ / "work");
  std::string saved, err;
  ASSERT_TRUE(back_up_before_restore(backup_.string(), "", saved, err)) << err;
  ASSERT_EQ(err, "");
  EXPECT_TRUE(fs::exists(saved + "/0-a.txt"));
  EXPECT_FALSE(fs::exists(saved + "/1-link.txt"));
  EXPECT_EQ(parse_manifest(read_bytes(saved + "/manifest.tsv")).size(), 1u);

  // The link is refused while a.txt is still written, so the count is 1 although err is set.
  EXPECT_EQ(restore_backup(backup_.string(), err), 1);
  EXPECT_EQ(err, "cannot restore " + link.string() +
                     ": a symbolic link is in its place");
  EXPECT_EQ(read_bytes(a), "old\n");
  EXPECT_EQ(read_bytes(elsewhere), "not ours\n");
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(UndoBackupTest, AFileThatCannotBeReadStopsItAndLeavesNothing) {
  const fs::path a = tmp_ / "a.txt", d = tmp_ / "now-a-directory";
  write_bytes(a, "x\n");
  // A directory exists and is not a link, so it is not passed over but reaches the read, which
  // fails. By then a.txt has been copied and the new directory made, so the empty "work" at the
  // end shows the cleanup.
  fs::create_directory(d);
  add("0-a.txt", a, "y\n");
  add("1-d", d, "y\n");
  testing::ScopedChdir in(tmp_ / "work");
  std::string saved, err;
  EXPECT_FALSE(back_up_before_restore(backup_.string(), "", saved, err));
  EXPECT_EQ(saved, "");
  EXPECT_EQ(err.rfind("cannot save " + d.string() + ": ", 0), 0u) << err;
  EXPECT_TRUE(fs::is_empty(tmp_ / "work"));
}

}  // namespace
}  // namespace torvane
