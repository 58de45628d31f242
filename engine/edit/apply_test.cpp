/*
 * Runs apply_groups on real files in temporary directories, with scan_groups before it and
 * restore_backup after it. A scan yields groups of matches along with each file's size, time and
 * digest; a test may then deselect items or change the disk, apply the groups, and compare the
 * report, the files and the backup with what it expects. Backup directories land in the working
 * directory, so a test moves into a temporary one before an apply that may write. Tests that need
 * a full disk or an immutable file skip themselves where the system does not permit that setup.
 */
#include "engine/edit/apply.h"

#include <sys/stat.h>

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "sys/file_time.h"
#include "engine/edit/manifest.h"
#include "engine/edit/restore.h"
#include "engine/edit/scan.h"
#include "sys/sha256.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

using Files = std::map<std::string, std::string>;  // name under src/ -> bytes
using Groups = std::vector<FileGroup>;

// Backup directories in the working directory.
std::vector<std::string> backup_dirs() {
  // Directory iteration has no defined order, so the names are sorted to let a caller compare the
  // whole list with an expected one.
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(".")) {
    std::string name = e.path().filename().string();
    if (name.rfind(".torvane-backup-", 0) == 0) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Returns a reference into `groups`, so a caller can alter the record in place; the reference
// lasts only until the vector reallocates. ADD_FAILURE does not end the test, so a missing name
// still has to yield a valid object: the static `none`, which takes the caller's edits without
// touching a real group.
FileGroup& group_of(Groups& groups, const std::string& name) {
  for (auto& g : groups) {
    if (g.path == "src/" + name) return g;
  }
  ADD_FAILURE() << "no group for " << name;
  static FileGroup none;
  return none;
}

// Clears the selection of each item on that line, while the group's own flag stays set. A file can
// thus be accepted in part.
void deselect_line(Groups& groups, const std::string& name, int32_t line) {
  for (auto& item : group_of(groups, name).items) {
    if (item.line == line) item.selected = false;
  }
}

// Checks a finished apply's backup directory: one byte-identical copy per
// rewritten file, named by its position, and a manifest line for each with
// the scan's fingerprint.
void expect_backup(const ApplyReport& report, const Groups& groups,
                   const Files& before, const std::vector<std::string>& written) {
  // The ASSERT macros here return from this helper only, not from the test that called it. They
  // come first because the steps below need a directory to read and one manifest entry per written
  // file to index.
  ASSERT_FALSE(report.backup_dir.empty());
  const fs::path dir = report.backup_dir;
  auto entries = parse_manifest(read_bytes(dir / "manifest.tsv"));
  ASSERT_EQ(entries.size(), written.size());
  for (size_t k = 0; k < written.size(); ++k) {
    const std::string& name = written[k];
    const ManifestEntry& e = entries[k];
    // Positions count rewritten files, not scanned ones: with a.txt deselected and only b.txt
    // written, the copy is "0-b.txt".
    EXPECT_EQ(e.backup_name, std::to_string(k) + "-" + name);
    EXPECT_EQ(e.path, "src/" + name);
    EXPECT_EQ(read_bytes(dir / e.backup_name), before.at(name));
    EXPECT_EQ(e.hash, sha256_hex(before.at(name)));
    // The manifest must carry the time from the scan's record, since the file's time on disk may
    // have moved on with the rewrite.
    for (const auto& g : groups) {
      if (g.path == e.path) {
        EXPECT_EQ(e.mtime, g.mtime);
      }
    }
  }
}

// The whole cycle on real files: scan, choose, (disturb,) apply, check the
// files and the backup, undo, check that every file is back byte for byte
// with its scanned time.
TEST(ApplyCycle, Cases) {
  // One row per scenario, with src/ holding `files` at the start and `after` at the end. `choose`
  // and `disturb` may be null. `written` also fixes the order expected in the manifest, and an
  // empty `written` means that no backup directory may appear. `replacements` counts accepted
  // items of written files only, so a conflicted file adds nothing to it.
  const struct {
    const char* name;
    Files files;
    std::string find, repl;
    std::function<void(Groups&)> choose;   // deselect, or alter the records
    std::function<void(Groups&)> disturb;  // change files on disk
    bool selected_only;
    Files after;
    std::vector<std::string> written;  // files rewritten, in order
    int32_t replacements;
    std::vector<std::string> conflicts;
    std::string error;
  } cases[] = {
      {"one item deselected",
       {{"a.txt", "foo one\nfoo two\nkeep\n"}, {"b.txt", "foo bee\n"}},
       "foo", "bar",
       [](Groups& g) { deselect_line(g, "a.txt", 2); }, nullptr, true,
       {{"a.txt", "bar one\nfoo two\nkeep\n"}, {"b.txt", "bar bee\n"}},
       {"a.txt", "b.txt"}, 2, {}, ""},
      {"accept all ignores the selection",
       {{"a.txt", "foo one\nfoo two\nkeep\n"}, {"b.txt", "foo bee\n"}},
       "foo", "bar",
       [](Groups& g) {
         // Both kinds of deselection are set, one item in a.txt and the whole of b.txt, yet with
         // `selected_only` false all 3 items are applied.
         deselect_line(g, "a.txt", 2);
         group_of(g, "b.txt").selected = false;
       },
       nullptr, false,
       {{"a.txt", "bar one\nbar two\nkeep\n"}, {"b.txt", "bar bee\n"}},
       {"a.txt", "b.txt"}, 3, {}, ""},
      {"group deselected",
       {{"a.txt", "foo\n"}, {"b.txt", "foo\n"}}, "foo", "bar",
       [](Groups& g) { group_of(g, "a.txt").selected = false; }, nullptr,
       true, {{"a.txt", "foo\n"}, {"b.txt", "bar\n"}}, {"b.txt"}, 1, {}, ""},
      {"crlf lines keep their carriage returns",
       {{"a.txt", "foo 1\r\nkeep\r\nfoo 2\r\n"}}, "foo", "bar", nullptr,
       nullptr, true, {{"a.txt", "bar 1\r\nkeep\r\nbar 2\r\n"}}, {"a.txt"}, 2,
       {}, ""},
      {"no final line feed stays so",
       {{"a.txt", "keep\nfoo"}, {"b.txt", "foo\n\n"}}, "foo", "bar", nullptr,
       nullptr, true, {{"a.txt", "keep\nbar"}, {"b.txt", "bar\n\n"}},
       {"a.txt", "b.txt"}, 2, {}, ""},
      {"template with a line feed adds a line",
       {{"a.txt", "k=v\n"}}, R"((\w)=(\w))", R"(\1\n\2)", nullptr, nullptr,
       true, {{"a.txt", "k\nv\n"}}, {"a.txt"}, 1, {}, ""},
      {"conflict by digest",
       {{"a.txt", "foo one\n"}, {"b.txt", "foo bee\n"}}, "foo", "bar",
       nullptr,
       [](Groups& g) {
         // Same size, same time, other bytes.
         write_bytes("src/b.txt", "fox bee\n");
         // The write gave the file a new time. With the scanned time put back and the length still
         // 8 bytes, the digest is the only thing left that differs.
         testing::set_mtime("src/b.txt", group_of(g, "b.txt").mtime);
       },
       true, {{"a.txt", "bar one\n"}, {"b.txt", "fox bee\n"}}, {"a.txt"}, 1,
       {"src/b.txt"}, ""},
      {"conflict by turning binary",
       {{"a.txt", "foo one\n"}, {"b.txt", "foo bee\n"}}, "foo", "bar",
       nullptr,
       [](Groups& g) {
         // A record that fits the file's new bytes in every field: only
         // the text test tells that the file is binary now.
         const std::string binary("foo\0bee\n", 8);
         // The string is built with an explicit length of 8, because a plain literal would end at
         // the zero byte. The size thus equals that of "foo bee\n" and the size check passes.
         write_bytes("src/b.txt", binary);
         FileGroup& b = group_of(g, "b.txt");
         testing::set_mtime("src/b.txt", b.mtime);
         // With the digest in the record altered to fit the new bytes, neither size, time nor
         // digest can cause the refusal.
         b.hash = sha256_hex(binary);
       },
       true, {{"a.txt", "bar one\n"}, {"b.txt", std::string("foo\0bee\n", 8)}},
       {"a.txt"}, 1, {"src/b.txt"}, ""},
      {"conflict by time",
       {{"a.txt", "foo one\n"}, {"b.txt", "foo bee\n"}}, "foo", "bar",
       nullptr,
       [](Groups& g) {
         // The smallest possible step in time, with the content untouched: a matching digest does
         // not make up for a different time.
         testing::set_mtime("src/b.txt", group_of(g, "b.txt").mtime + 1);
       },
       true, {{"a.txt", "bar one\n"}, {"b.txt", "foo bee\n"}}, {"a.txt"}, 1,
       {"src/b.txt"}, ""},
      {"conflict by size",
       {{"a.txt", "foo one\n"}, {"b.txt", "foo bee\n"}}, "foo", "bar",
       [](Groups& g) { group_of(g, "b.txt").size += 1; }, nullptr, true,
       {{"a.txt", "bar one\n"}, {"b.txt", "foo bee\n"}}, {"a.txt"}, 1,
       {"src/b.txt"}, ""},
      {"file gone",
       {{"a.txt", "foo one\n"}, {"b.txt", "foo bee\n"}}, "foo", "bar",
       nullptr, [](Groups&) { fs::remove("src/a.txt"); }, true,
       {{"b.txt", "bar bee\n"}}, {"b.txt"}, 1, {"src/a.txt"}, ""},
      {"all conflicted", {{"a.txt", "foo\n"}}, "foo", "bar", nullptr,
       [](Groups&) { write_bytes("src/a.txt", "foo foo\n"); }, true,
       {{"a.txt", "foo foo\n"}}, {}, 0, {"src/a.txt"},
       "all selected files conflicted"},
      {"everything deselected",
       {{"a.txt", "foo\n"}, {"b.txt", "foo\n"}}, "foo", "bar",
       [](Groups& g) {
         // The two ways to deselect, the group's flag and its only item's flag, must both leave a
         // file out.
         group_of(g, "a.txt").selected = false;
         deselect_line(g, "b.txt", 1);
       },
       nullptr, true, {{"a.txt", "foo\n"}, {"b.txt", "foo\n"}}, {}, 0, {},
       "nothing selected to accept"},
      {"no groups", {{"a.txt", "foo\n"}}, "zzz", "bar", nullptr, nullptr,
       true, {{"a.txt", "foo\n"}}, {}, 0, {}, "nothing selected to accept"},
      {"items that change nothing write nothing",
       {{"a.txt", "foo\n"}, {"b.txt", "foo\n"}}, "foo", "bar",
       [](Groups& g) {
         for (auto& group : g) {
           // The items stay selected, but each puts back the text its line already has. Such a
           // file is neither counted nor backed up, and the run ends with the same error as an
           // empty selection.
           for (auto& item : group.items) item.new_text = item.text;
         }
       },
       nullptr, true, {{"a.txt", "foo\n"}, {"b.txt", "foo\n"}}, {}, 0, {},
       "nothing selected to accept"},
      {"a later item for the same line wins",
       {{"a.txt", "foo one\nkeep\n"}}, "foo", "bar",
       [](Groups& g) {
         MatchItem again = group_of(g, "a.txt").items[0];
         again.new_text = "baz one";
         group_of(g, "a.txt").items.push_back(again);
       },
       nullptr, true, {{"a.txt", "baz one\nkeep\n"}}, {"a.txt"}, 2, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so backup_dirs() sees only what this case left behind.
    testing::TempWorkDir dir;
    ASSERT_TRUE(dir.ok());
    for (const auto& [name, content] : c.files) write_bytes("src/" + name, content);

    // The sizes, times and digests that apply checks are recorded here, so whatever `disturb` does
    // to the disk below happens after the plan was made.
    ScanResult scan = scan_groups("src", c.find, c.repl, Opts(), true);
    ASSERT_EQ(scan.error, "");
    Groups groups = scan.groups;
    if (c.choose) c.choose(groups);
    if (c.disturb) c.disturb(groups);
    // Copied after both callbacks, since they may alter the records themselves, for instance by
    // adding an item. A difference found later can then only come from apply_groups.
    const Groups before_apply = groups;

    ApplyReport report = apply_groups(groups, c.selected_only, "src", "");
    EXPECT_EQ(report.error, c.error);
    EXPECT_EQ(report.files, static_cast<int32_t>(c.written.size()));
    EXPECT_EQ(report.replacements, c.replacements);
    EXPECT_EQ(report.conflicts, c.conflicts);
    // A file that changed since the scan is reported as a conflict, not as a failure, so this list
    // stays empty even in the conflict cases.
    EXPECT_TRUE(report.failures.empty());
    // Covers untouched and conflicted files too, so a refused file is shown to keep the bytes that
    // `disturb` gave it.
    for (const auto& [name, content] : c.after) {
      EXPECT_EQ(read_bytes("src/" + name), content) << name;
    }
    // The records are read, never changed.
    ASSERT_EQ(groups.size(), before_apply.size());
    for (size_t i = 0; i < groups.size(); ++i) {
      EXPECT_EQ(groups[i].items.size(), before_apply[i].items.size());
    }

    // Nothing was written, so there is nothing to undo: no directory may be named in the report or
    // left on disk, and the restore steps are skipped.
    if (c.written.empty()) {
      EXPECT_EQ(report.backup_dir, "");
      EXPECT_TRUE(backup_dirs().empty());
      continue;
    }
    // Comparing the whole list also proves that no second or half-made directory is lying around.
    EXPECT_EQ(backup_dirs(), std::vector<std::string>{report.backup_dir});
    expect_backup(report, groups, c.files, c.written);

    std::string err;
    EXPECT_EQ(restore_backup(report.backup_dir, err),
              static_cast<int32_t>(c.written.size()));
    EXPECT_EQ(err, "");
    // Only rewritten files are compared with their first content. A conflicted file is not in the
    // backup, so undo leaves it as `disturb` made it.
    for (const auto& name : c.written) {
      EXPECT_EQ(read_bytes("src/" + name), c.files.at(name)) << name;
      EXPECT_EQ(testing::mtime_of("src/" + name), group_of(groups, name).mtime)
          << name;
    }
  }
}

// Needs no files of its own: an empty list ends with an error and without a backup directory.
TEST(Apply, EmptyGroupList) {
  ApplyReport report = apply_groups({}, true, "src", "");
  EXPECT_EQ(report.error, "nothing selected to accept");
  EXPECT_EQ(report.backup_dir, "");
}

// The clash of names can only be seen when both applies fall in the same second, which the test
// cannot force. It therefore tries up to five times and passes on the first pair whose second
// directory is the first one's name plus "-1".
TEST(Apply, TwoAppliesInTheSameSecondGetTwoDirectories) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  for (int attempt = 0; attempt < 5; ++attempt) {
    // A fresh working directory per attempt: after a pair that straddled a
    // second, the names left behind would otherwise shift the suffixes.
    const fs::path work = fs::path(dir.path()) / std::to_string(attempt);
    fs::create_directories(work / "src");
    testing::ScopedChdir cd(work.string());
    write_bytes("src/a.txt", "foo\n");
    ApplyReport first =
        apply_groups(scan_groups("src", "foo", "bar", Opts(), true).groups, true, "src", "");
    // Scans again instead of reusing the first groups, whose size, time and digest describe the
    // file before it was rewritten. The content goes from "foo" to "bar" to "baz".
    ApplyReport second =
        apply_groups(scan_groups("src", "bar", "baz", Opts(), true).groups, true, "src", "");
    ASSERT_EQ(first.files, 1);
    ASSERT_EQ(second.files, 1);
    EXPECT_EQ(read_bytes("src/a.txt"), "baz\n");
    if (second.backup_dir == first.backup_dir + "-1") {
      // Each holds the content as it was before its own apply.
      EXPECT_EQ(read_bytes(fs::path(first.backup_dir) / "0-a.txt"), "foo\n");
      EXPECT_EQ(read_bytes(fs::path(second.backup_dir) / "0-a.txt"), "bar\n");
      return;
    }
    // A pair that straddled a second has no suffix to check, but the names must still differ; the
    // loop then tries again.
    EXPECT_NE(second.backup_dir, first.backup_dir);
  }
  FAIL() << "no two applies fell in the same second";
}

// The rewrite is in place: inode, permissions and hard links stay.
TEST(Apply, RewriteKeepsInodeModeAndLinks) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  testing::ScopedChdir cd(dir.path());
  fs::create_directory("src");
  write_bytes("src/a.txt", "foo\n");
  // Set with chmod because the mode a new file gets depends on the umask.
  ASSERT_EQ(chmod("src/a.txt", 0640), 0);
  // The second name shares the inode but lies outside src, so the scan does not see it. Were the
  // file replaced by a new one under the old name, link.txt would still read "foo\n" at the end.
  fs::create_hard_link("src/a.txt", "link.txt");
  struct stat before, after;
  ASSERT_EQ(stat("src/a.txt", &before), 0);
  ApplyReport report =
      apply_groups(scan_groups("src", "foo", "bar", Opts(), true).groups, true, "src", "");
  EXPECT_EQ(report.files, 1);
  ASSERT_EQ(stat("src/a.txt", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 0777, 0640u);
  EXPECT_EQ(read_bytes("link.txt"), "bar\n");
}

// A file deleted after the accept comes back from its copy with the mode
// it had, whatever the umask, and so does each file's copy; the backup
// directory is its owner's alone.
TEST(Apply, UndoMakesDeletedFilesAgainWithTheirModes) {
  testing::TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  // The group write bit of 0664 is what makes the umask matter: creating that file under 022 would
  // give 0644. 0600 comes through such a umask unchanged and shows instead that the mode is not
  // widened.
  const std::map<std::string, unsigned> modes = {{"secret.txt", 0600},
                                                 {"shared.txt", 0664}};
  for (const auto& [name, mode] : modes) {
    write_bytes("src/" + name, "foo\n");
    ASSERT_EQ(chmod(("src/" + name).c_str(), mode), 0);
  }
  ApplyReport report =
      apply_groups(scan_groups("src", "foo", "bar", Opts(), true).groups, true, "src", "");
  ASSERT_EQ(report.files, 2);
  struct stat st;
  ASSERT_EQ(stat(report.backup_dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // With the files gone, undo cannot take the modes from them and has to create them anew.
  for (const auto& [name, mode] : modes) fs::remove("src/" + name);

  const mode_t old_umask = umask(022);
  std::string err;
  EXPECT_EQ(restore_backup(report.backup_dir, err), 2);
  // The umask belongs to the whole process, so it is put back at once, before an ASSERT below
  // could leave the test early.
  umask(old_umask);
  EXPECT_EQ(err, "");
  for (const auto& [name, mode] : modes) {
    EXPECT_EQ(read_bytes("src/" + name), "foo\n");
    ASSERT_EQ(stat(("src/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode) << name;
  }
}

// A path that an unescaped manifest line cannot hold is refused, never
// written as a line that would read back as another path.
TEST(Apply, PathsTheManifestCannotHoldAreFailures) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  testing::ScopedChdir cd(dir.path());
  fs::create_directory("src");
  // One name for each character that has a meaning in the manifest: the tab between fields, and
  // the two that can end a line.
  const std::vector<std::string> bad = {"a\tb.txt", "c\nd.txt", "e\rf.txt"};
  for (const auto& name : bad) write_bytes("src/" + name, "foo\n");
  write_bytes("src/good.txt", "foo\n");

  ScanResult scan = scan_groups("src", "foo", "bar", Opts(), true);
  // The scan accepts all four names; the refusal comes from the apply.
  ASSERT_EQ(scan.groups.size(), 4u);
  ApplyReport report = apply_groups(scan.groups, true, "src", "");
  EXPECT_EQ(report.files, 1);
  EXPECT_EQ(report.replacements, 1);
  ASSERT_EQ(report.failures.size(), 3u);
  for (const auto& f : report.failures) {
    EXPECT_NE(f.reason.find("tab, line feed or carriage return"),
              std::string::npos);
  }
  // The error counts the failures even though good.txt was written, so a non-empty `error` does
  // not mean that nothing changed.
  EXPECT_EQ(report.error, "3 files failed");
  for (const auto& name : bad) EXPECT_EQ(read_bytes("src/" + name), "foo\n");
  EXPECT_EQ(read_bytes("src/good.txt"), "bar\n");
  auto entries =
      parse_manifest(read_bytes(fs::path(report.backup_dir) / "manifest.tsv"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, "src/good.txt");

  // With only such paths nothing is written at all.
  Groups only_bad;
  // The records from the first scan still fit, because the first apply left these files untouched.
  // The refusal is thus again due to the names and not to a conflict.
  for (const auto& g : scan.groups) {
    if (g.path != "src/good.txt") only_bad.push_back(g);
  }
  report = apply_groups(only_bad, true, "src", "");
  EXPECT_EQ(report.files, 0);
  EXPECT_EQ(report.failures.size(), 3u);
  EXPECT_EQ(report.error, "3 files failed");
  EXPECT_EQ(report.backup_dir, "");
}

// A file the system refuses to write (immutable, so even root cannot) is a
// failure, not counted, and left as it was; the others are written.
TEST(Apply, FileThatCannotBeOpenedIsAFailure) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  testing::ScopedChdir cd(dir.path());
  fs::create_directory("src");
  write_bytes("src/a.txt", "foo one\n");
  write_bytes("src/b.txt", "foo bee\n");
  ScanResult scan = scan_groups("src", "foo", "bar", Opts(), true);
  // Set after the scan and after the files are written, since no one can write to the file from
  // here on. As a local declared after `dir` it is also destroyed before it. The file can still be
  // read, so it passes the check against the scan and fails only when it is opened for writing.
  testing::ImmutableFlag lock(dir / "src/b.txt");
  if (!lock.ok()) GTEST_SKIP() << "chattr +i is not available here";

  ApplyReport report = apply_groups(scan.groups, true, "src", "");
  EXPECT_EQ(report.files, 1);
  EXPECT_EQ(report.replacements, 1);
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].path, "src/b.txt");
  EXPECT_NE(report.failures[0].reason.find("cannot open for writing"),
            std::string::npos)
      << report.failures[0].reason;
  EXPECT_EQ(report.error, "1 file failed");
  EXPECT_EQ(read_bytes("src/a.txt"), "bar one\n");
  EXPECT_EQ(read_bytes("src/b.txt"), "foo bee\n");
}

// The disk fills up in the middle of a rewrite: the file is put back from
// its copy, byte for byte and with its time, and reported.
TEST(Apply, WriteThatRunsOutOfSpaceIsPutBack) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  testing::ScopedChdir cd(dir.path());
  fs::create_directory("src");
  fs::create_directory("src/full");
  // Mounted before big.txt is written, because a mount hides whatever the directory held before.
  // Only src/full is limited; the backup directory is made outside it, so the copy itself has
  // room.
  testing::TmpfsMount mount(dir / "src/full", "64k");
  if (!mount.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";

  std::string original;
  for (int i = 0; i < 1500; ++i) original += "x\n";  // 3000 bytes
  write_bytes("src/full/big.txt", original);
  write_bytes("src/small.txt", "x\n");
  // Every "x" becomes 64 bytes: far more than the tmpfs holds.
  ScanResult scan =
      scan_groups("src", "x", std::string(64, 'y'), Opts(), true);
  ASSERT_EQ(scan.groups.size(), 2u);
  // Kept from the scan, to tell later that the file got its old time back and not the time of the
  // repair. The path check below confirms that group 0 is the big file.
  const int64_t scanned_mtime = scan.groups[0].mtime;
  ASSERT_EQ(scan.groups[0].path, "src/full/big.txt");

  ApplyReport report = apply_groups(scan.groups, true, "src", "");
  EXPECT_EQ(report.files, 1);
  // Only the single match in small.txt counts; the 1500 in the file that was put back do not.
  EXPECT_EQ(report.replacements, 1);
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].path, "src/full/big.txt");
  EXPECT_NE(report.failures[0].reason.find("No space left on device"),
            std::string::npos)
      << report.failures[0].reason;
  EXPECT_NE(report.failures[0].reason.find("restored from the backup"),
            std::string::npos)
      << report.failures[0].reason;
  EXPECT_EQ(report.error, "1 file failed");
  // Compared with == inside EXPECT_TRUE so that a failure does not print thousands of bytes.
  EXPECT_TRUE(read_bytes("src/full/big.txt") == original);
  EXPECT_EQ(testing::mtime_of("src/full/big.txt"), scanned_mtime);
  EXPECT_EQ(read_bytes("src/small.txt"), std::string(64, 'y') + "\n");
  // The backup is complete, so undo also works.
  std::string err;
  // Undo restores 2 files although the report counts 1: the copies and the manifest were finished
  // before the first rewrite, so big.txt is listed there as well.
  EXPECT_EQ(restore_backup(report.backup_dir, err), 2);
  EXPECT_EQ(read_bytes("src/small.txt"), "x\n");
}

// When the backup cannot be completed, no file is overwritten.
TEST(Apply, NoFileIsWrittenWithoutItsBackup) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  fs::create_directory(dir / "src");
  // The sources and the working directory are kept apart, so that limiting or locking `cwd`
  // hinders the backup alone while the sources stay writable.
  fs::create_directory(dir / "cwd");
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "foo\n";  // 160 KB
  // The small file comes first, so its copy fits and the failure strikes in the middle of the
  // backup. The second copy needs 160000 bytes, more than the 65536 available.
  write_bytes(dir / "src/a.txt", "foo small\n");
  write_bytes(dir / "src/b.txt", big);
  ScanResult scan =
      scan_groups((dir / "src").string(), "foo", "bar", Opts(), true);
  ASSERT_EQ(scan.groups.size(), 2u);

  {
    SCOPED_TRACE("disk full: the second copy does not fit");
    testing::TmpfsMount mount(dir / "cwd", "64k");
    if (!mount.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // Entered only after the mount, since a process already inside the directory would stay in the
    // covered one beneath. Being declared last, it is also destroyed first, before `mount`.
    testing::ScopedChdir cd(dir / "cwd");
    ApplyReport report = apply_groups(scan.groups, true, (dir / "src").string(), "");
    // Only the beginning is compared, as the reason given by the system follows it.
    EXPECT_EQ(report.error.rfind(
                  "nothing written: cannot write backup copy 1-b.txt: ", 0),
              0u)
        << report.error;
    EXPECT_EQ(report.files, 0);
    EXPECT_EQ(report.backup_dir, "");
    // Both files count as failures, even a.txt, whose own copy succeeded: without a complete
    // backup none of them is written.
    EXPECT_EQ(report.failures.size(), 2u);
    EXPECT_TRUE(backup_dirs().empty());  // the partial directory is gone
  }
  {
    SCOPED_TRACE("backup directory refused");
    testing::ImmutableFlag lock(dir / "cwd");
    if (!lock.ok()) GTEST_SKIP() << "chattr +i is not available here";
    testing::ScopedChdir cd(dir / "cwd");
    // Uses the same scan again, which is possible because the first attempt left the sources as
    // they were.
    ApplyReport report = apply_groups(scan.groups, true, (dir / "src").string(), "");
    EXPECT_EQ(report.error.rfind("nothing written: cannot create backup "
                                 "directory .torvane-backup-",
                                 0),
              0u)
        << report.error;
    EXPECT_EQ(report.files, 0);
    EXPECT_EQ(report.failures.size(), 2u);
  }
  EXPECT_EQ(read_bytes(dir / "src/a.txt"), "foo small\n");
  EXPECT_TRUE(read_bytes(dir / "src/b.txt") == big);
}

}  // namespace
}  // namespace torvane
