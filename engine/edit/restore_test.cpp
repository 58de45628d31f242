#include "engine/edit/restore.h"

#include <sys/stat.h>

#include <ctime>
#include <functional>

#include <gtest/gtest.h>

#include "sys/file_time.h"
#include "engine/edit/after_state.h"
#include "engine/edit/backup_root.h"
#include "engine/edit/manifest.h"
#include "sys/real_path.h"
#include "sys/sha256.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

// A backup directory written by hand: each copy, its manifest line with
// the given time field text, and the tree the files are in, `root`.
struct Backup {
  fs::path dir;
  fs::path root;
  std::string manifest;

  void add(const std::string& name, const fs::path& target,
           const std::string& copy, const std::string& time) {
    write_bytes(dir / name, copy);
    manifest += name + "\t" + target.string() + "\t" + sha256_hex(copy) +
                "\t" + time + "\n";
  }
  void finish() const {
    write_bytes(dir / "manifest.tsv", manifest);
    std::string real, err;
    ASSERT_TRUE(real_path(root.string(), real, err)) << err;
    ASSERT_TRUE(write_backup_root(dir.string(), {root.string(), real}, err))
        << err;
  }
};

class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    backup_.dir = tmp_ / "backup";
    backup_.root = tmp_.path();
    fs::create_directory(backup_.dir);
  }
  testing::TempDir tmp_;
  Backup backup_;
};

TEST_F(RestoreTest, WritesCopiesBackWithTheirTimes) {
  const auto a = tmp_ / "a.txt", b = tmp_ / "b.txt";
  write_bytes(a, "bar one\nfoo two\nkeep\n");
  write_bytes(b, "bar bee\n");
  backup_.add("0-a.txt", a, "foo one\nfoo two\nkeep\n", "1600000000123456789");
  backup_.add("1-b.txt", b, "foo bee\r\n", "-2000000001");
  backup_.finish();

  std::string err = "untouched";
  EXPECT_EQ(restore_backup(backup_.dir.string(), err), 2);
  EXPECT_EQ(err, "untouched");
  EXPECT_EQ(read_bytes(a), "foo one\nfoo two\nkeep\n");
  EXPECT_EQ(read_bytes(b), "foo bee\r\n");
  EXPECT_EQ(testing::mtime_of(a), 1600000000123456789);
  EXPECT_EQ(testing::mtime_of(b), -2000000001);

  // The backup stays; undoing it again writes the same content again.
  write_bytes(a, "changed\n");
  EXPECT_EQ(restore_backup(backup_.dir.string(), err), 2);
  EXPECT_EQ(read_bytes(a), "foo one\nfoo two\nkeep\n");
}

// What the apply left is recorded beside the backup; with keep_changed a
// file changed since is kept, one deleted or already put back is not, and
// without the record, or without keep_changed, everything is written.
TEST_F(RestoreTest, KeepChangedLeavesFilesEditedSinceTheApply) {
  struct Case {
    const char* what;
    bool record;        // after.tsv written
    bool keep_changed;
    const char* now;    // a.txt after the apply's state was recorded; null: deleted
    bool kept;
  };
  const Case cases[] = {
      {"as the apply left it", true, true, "bar\n", false},
      {"edited since", true, true, "edited\n", true},
      {"already put back", true, true, "foo\n", false},
      {"deleted since", true, true, nullptr, false},
      {"edited, no record", false, true, "edited\n", false},
      {"edited, overwrite asked", true, false, "edited\n", false},
  };
  for (const Case& c : cases) {
    testing::TempDir tmp;
    Backup backup{tmp / "backup", tmp.path(), ""};
    fs::create_directory(backup.dir);
    const fs::path a = tmp / "a.txt", b = tmp / "b.txt";
    write_bytes(a, "bar\n");
    write_bytes(b, "bar b\n");
    backup.add("0-a.txt", a, "foo\n", "1");
    backup.add("1-b.txt", b, "foo b\n", "1");
    backup.finish();
    std::string err;
    if (c.record) {
      ASSERT_TRUE(record_after_state(backup.dir.string(), err)) << err;
      // Made once: a second record is refused, the first stands.
      EXPECT_FALSE(record_after_state(backup.dir.string(), err)) << c.what;
    }
    if (c.now != nullptr) write_bytes(a, c.now);
    else fs::remove(a);
    const RestoreOutcome out =
        restore_backup_each(backup.dir.string(), c.keep_changed);
    EXPECT_EQ(out.changed, c.kept ? std::vector<std::string>{a.string()}
                                  : std::vector<std::string>{})
        << c.what;
    EXPECT_TRUE(out.problems.empty()) << c.what << ": " << out.problems[0];
    EXPECT_EQ(out.restored.size(), c.kept ? 1u : 2u) << c.what;
    EXPECT_EQ(read_bytes(a), c.kept ? c.now : "foo\n") << c.what;
    EXPECT_EQ(read_bytes(b), "foo b\n") << c.what;
  }
}

// Archive backups hold binary data of any size; the copy is still restored.
TEST_F(RestoreTest, CopiesAreRawBytesOfAnySize) {
  const auto z = tmp_ / "big.zip";
  std::string data(9 * 1024 * 1024, 'x');
  data[10] = '\0';
  data[data.size() - 1] = '\0';
  write_bytes(z, "rebuilt");
  backup_.add("0-big.zip", z, data, "1600000000000000000");
  backup_.finish();
  std::string err;
  EXPECT_EQ(restore_backup(backup_.dir.string(), err), 1);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(read_bytes(z) == data);
}

TEST_F(RestoreTest, TimeFieldThatIsNoNumberLeavesTheTimeAlone) {
  const auto a = tmp_ / "a.txt", b = tmp_ / "b.txt";
  write_bytes(a, "new\n");
  write_bytes(b, "new\n");
  ASSERT_TRUE(testing::set_mtime(a, 1500000000000000000));
  ASSERT_TRUE(testing::set_mtime(b, 1500000000000000000));
  backup_.add("0-a.txt", a, "old a\n", "2024-01-01T00:00:00");
  backup_.finish();
  // A three-field line has no time at all.
  write_bytes(backup_.dir / "1-b.txt", "old b\n");
  write_bytes(backup_.dir / "manifest.tsv",
              backup_.manifest + "1-b.txt\t" + b.string() + "\t" +
                  sha256_hex("old b\n") + "\n");
  std::string err;
  const int64_t before = (static_cast<int64_t>(std::time(nullptr)) - 1) *
                         1000000000;
  EXPECT_EQ(restore_backup(backup_.dir.string(), err), 2);
  EXPECT_EQ(read_bytes(a), "old a\n");
  EXPECT_EQ(read_bytes(b), "old b\n");
  // No time is set (not 2024 ns from a misread date): the write's own stays.
  EXPECT_GE(testing::mtime_of(a), before);
  EXPECT_GE(testing::mtime_of(b), before);
}

TEST_F(RestoreTest, AlteredOrMissingCopiesAreNotRestored) {
  const auto a = tmp_ / "a.txt", b = tmp_ / "b.txt", c = tmp_ / "c.txt";
  for (const auto& p : {a, b, c}) write_bytes(p, "current\n");
  backup_.add("0-a.txt", a, "old a\n", "1");
  backup_.add("1-b.txt", b, "old b\n", "1");
  backup_.add("2-c.txt", c, "old c\n", "1");
  backup_.finish();
  write_bytes(backup_.dir / "0-a.txt", "edited after the apply\n");
  fs::remove(backup_.dir / "2-c.txt");

  std::string err;
  EXPECT_EQ(restore_backup(backup_.dir.string(), err), 1);
  // Each mismatch replaces the message before it.
  EXPECT_EQ(err, "backup hash mismatch: " + c.string());
  EXPECT_EQ(read_bytes(a), "current\n");
  EXPECT_EQ(read_bytes(b), "old b\n");
  EXPECT_EQ(read_bytes(c), "current\n");
}

TEST_F(RestoreTest, ManifestProblems) {
  std::string err;
  EXPECT_EQ(restore_backup(backup_.dir.string(), err), 0);
  EXPECT_EQ(err, "no manifest.tsv in " + backup_.dir.string());

  err = "untouched";
  backup_.finish();  // empty manifest
  EXPECT_EQ(restore_backup(backup_.dir.string(), err), 0);
  EXPECT_EQ(err, "untouched");
}

// Undo writes only inside the tree it was made for, whatever the manifest
// says or the tree has become: a directory of the tree swapped for a link,
// a target outside the tree or stepping out of it, a copy name that leaves
// the backup directory, and a backup without its root record are refused
// and write nothing.
TEST_F(RestoreTest, WritesOnlyInsideItsTree) {
  const auto tree = tmp_ / "tree", outside = tmp_ / "outside";
  fs::create_directories(tree / "d");
  fs::create_directory(outside);
  const auto victim = outside / "a.txt";
  const std::string precious = "precious\n";
  const struct {
    const char* name;
    std::function<void(Backup&)> make;  // copies, manifest, disturbance
    std::string reason;                 // of the one refused entry
  } cases[] = {
      {"directory swapped for a link",
       [&](Backup& b) {
         b.add("0-a.txt", tree / "d" / "a.txt", "old\n", "1");
         fs::rename(tree / "d", tree / "d.old");
         fs::create_directory_symlink(outside, tree / "d");
       },
       "cannot restore " + (tree / "d" / "a.txt").string() +
           ": a symbolic link is in its place"},
      {"absolute target outside the tree",
       [&](Backup& b) { b.add("0-a.txt", victim, "payload\n", "1"); },
       "cannot restore " + victim.string() + ": it is not inside " +
           tree.string()},
      {"target stepping out of the tree",
       [&](Backup& b) {
         b.add("0-a.txt", tree / ".." / "outside" / "a.txt", "payload\n", "1");
       },
       "cannot restore " + (tree / ".." / "outside" / "a.txt").string() +
           ": it is not inside " + tree.string()},
      {"copy name out of the backup directory",
       [&](Backup& b) {
         write_bytes(tmp_ / "payload", "payload\n");
         b.manifest += "../payload\t" + (tree / "d" / "a.txt").string() +
                       "\t" + sha256_hex("payload\n") + "\t1\n";
       },
       "cannot restore " + (tree / "d" / "a.txt").string() +
           ": its copy ../payload is not a file of "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(victim, precious);
    write_bytes(tree / "d" / "a.txt", "new\n");
    Backup one{tmp_ / "backup-case", tree, ""};
    fs::create_directory(one.dir);
    c.make(one);
    one.finish();
    std::string err;
    EXPECT_EQ(restore_backup(one.dir.string(), err), 0);
    EXPECT_EQ(err.rfind(c.reason, 0), 0u) << err;
    EXPECT_EQ(read_bytes(victim), precious);
    if (fs::is_symlink(tree / "d")) {
      fs::remove(tree / "d");
      fs::rename(tree / "d.old", tree / "d");
    }
    EXPECT_EQ(read_bytes(tree / "d" / "a.txt"), "new\n");
    fs::remove_all(one.dir);
  }

  // Without the record of its tree, nothing is restored.
  backup_.add("0-a.txt", tree / "d" / "a.txt", "old\n", "1");
  write_bytes(backup_.dir / "manifest.tsv", backup_.manifest);
  std::string err;
  EXPECT_EQ(restore_backup(backup_.dir.string(), err), 0);
  EXPECT_EQ(err.rfind("no root.txt in " + backup_.dir.string(), 0), 0u) << err;
  EXPECT_EQ(read_bytes(tree / "d" / "a.txt"), "new\n");
}

TEST_F(RestoreTest, DeletedFileIsCreatedAgain) {
  const auto a = tmp_ / "a.txt";
  backup_.add("0-a.txt", a, "old a\n", "1000");
  backup_.finish();
  std::string err;
  EXPECT_EQ(restore_backup(backup_.dir.string(), err), 1);
  EXPECT_EQ(read_bytes(a), "old a\n");
}

TEST_F(RestoreTest, RestoresInPlaceKeepingHardLinksAndMode) {
  const auto a = tmp_ / "a.txt", link = tmp_ / "link.txt";
  write_bytes(a, "new\n");
  fs::create_hard_link(a, link);
  ASSERT_EQ(chmod(a.c_str(), 0640), 0);
  backup_.add("0-a.txt", a, "old\n", "1000");
  backup_.finish();
  std::string err;
  EXPECT_EQ(restore_backup(backup_.dir.string(), err), 1);
  EXPECT_EQ(read_bytes(link), "old\n");
  struct stat st;
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A link standing at a listed path, to an existing file or to none, is not
// written through: what it points at stays as it was (or absent), the link
// stays, and the file is reported. Nor is a FIFO opened to block the undo.
TEST_F(RestoreTest, NoLinkOrSpecialFileAtThePathIsWrittenThrough) {
  const auto outside = tmp_ / "outside";
  fs::create_directory(outside);
  const auto victim = outside / "victim.txt", absent = outside / "absent.txt";
  const auto in_tree = tmp_ / "target.txt";
  write_bytes(victim, "precious\n");
  write_bytes(in_tree, "linked in the tree\n");
  const auto a = tmp_ / "a.txt", b = tmp_ / "b.txt", c = tmp_ / "c.txt",
             fifo = tmp_ / "fifo";
  fs::create_symlink(victim, a);
  fs::create_symlink(absent, b);  // the file was deleted, a link put there
  fs::create_symlink("target.txt", c);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  const std::string link = "a symbolic link is in its place";
  const struct {
    fs::path path;
    std::string reason;
  } cases[] = {{a, link}, {b, link}, {c, link}, {fifo, "not a regular file"}};
  for (const auto& k : cases) {
    Backup one{tmp_ / ("backup-" + k.path.filename().string()), tmp_.path(),
               ""};
    fs::create_directory(one.dir);
    one.add("0-x", k.path, "old\n", "1000");
    one.finish();
    std::string err;
    EXPECT_EQ(restore_backup(one.dir.string(), err), 0) << k.path;
    EXPECT_EQ(err, "cannot restore " + k.path.string() + ": " + k.reason);
  }
  EXPECT_EQ(read_bytes(victim), "precious\n");
  EXPECT_FALSE(fs::exists(absent));
  EXPECT_EQ(read_bytes(in_tree), "linked in the tree\n");
  EXPECT_TRUE(fs::is_symlink(a) && fs::is_symlink(b) && fs::is_symlink(c));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A write that fails is reported and not counted; the others go on. A
// file that the apply could not write either still holds its copy, and is
// not reported.
TEST_F(RestoreTest, FailedWriteIsReportedNotCounted) {
  const auto a = tmp_ / "a.txt", b = tmp_ / "b.txt", c = tmp_ / "c.txt";
  write_bytes(a, "new a\n");
  write_bytes(b, "new b\n");
  write_bytes(c, "old c\n");
  backup_.add("0-a.txt", a, "old a\n", "1000");
  backup_.add("1-b.txt", b, "old b\n", "1000");
  backup_.add("2-c.txt", c, "old c\n", "1000");
  backup_.finish();
  testing::ImmutableFlag lock(a);
  if (!lock.ok()) GTEST_SKIP() << "chattr +i is not available here";
  testing::ImmutableFlag lock_c(c);
  ASSERT_TRUE(lock_c.ok());
  std::string err;
  EXPECT_EQ(restore_backup(backup_.dir.string(), err), 1);
  EXPECT_EQ(err.rfind("cannot restore " + a.string() + ": ", 0), 0u) << err;
  EXPECT_EQ(read_bytes(a), "new a\n");
  EXPECT_EQ(read_bytes(b), "old b\n");

  // Undo after an apply that could not write c: only what changed counts.
  err.clear();
  write_bytes(b, "new b\n");
  EXPECT_EQ(restore_backup(backup_.dir.string(), err), 1);
  EXPECT_NE(err.find(a.string()), std::string::npos) << err;
  EXPECT_EQ(err.find(c.string()), std::string::npos) << err;
}

}  // namespace
}  // namespace torvane
