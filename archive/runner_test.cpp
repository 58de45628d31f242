/*
 * Checks the archive runner at two levels. The readings and the lists it writes are fed hand-made
 * records, while the HelperRun tests start a real child process in a scratch directory. There a
 * scan goes from scan_args through run_archive_helper to read_scan_answer, and a rewrite goes on
 * to apply_archive_groups with the groups just read. Where the output has to be odd or missing, a
 * small shell script named python3 takes the interpreter's place through PATH. PATH, TMPDIR and
 * the working directory belong to the whole process, so they are changed through scoped objects.
 */
#include "archive/runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sys/spawn.h"
#include "sys/test_support.h"

namespace fs = std::filesystem;

namespace torvane {
namespace {

using Lines = std::vector<std::string>;
using testing::ScopedEnv;

TEST(HelperScript, CarriesTheSourceBytesExactly) {
  const std::string source = testing::read_bytes(TORVANE_HELPER_SOURCE);
  // Without this, an empty source and an empty embedded script would compare equal and nothing
  // would have been checked.
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(archive_helper_script(), source);
}

TEST(ReadScanAnswer, BuildsGroupsFromTheRecords) {
  // Real tabs separate the fields. A backslash followed by t, r or another backslash is an escape
  // inside a field and is decoded after the split, so a name may itself contain a tab.
  const Lines lines = {
      "PROGRESS\t1\t2",
      "ERR\tdir/x.zip: corrupt zip member: a\\\\b",
      "ERR\tsecond",
      "ARCHIVE\tdir/a\\tb.zip\t" + std::string(64, 'a') +
          "\t-5\t123\tzip",
      "MEMBER\tsrc/one\\ttab.txt",
      "MATCH\t3\t2\tfoo foo\\r\tbar bar\\\\",
      "MATCH\t9\t1\tx",  // too short
      "MEMBER\tempty.txt",
      "stray diagnostic text",
      "ARCHIVE\tbad.tar\thash\tnot-a-number\t1\ttar",
      "MEMBER\tskipped.txt",
      "MATCH\t1\t1\tfoo\tbar",
      "ARCHIVE\tdir/c.tar.gz\t" + std::string(64, 'c') + "\t7\t9\ttar.gz",
      "MEMBER\tm",
      "MATCH\t1\t4\ta\tb",
      "END\t2",
  };
  ScanResult r = read_scan_answer(lines);
  EXPECT_EQ(r.error, "dir/x.zip: corrupt zip member: a\\b | second");
  // Both numbers come from the END record. The PROGRESS line's 1 of 2 has no influence here.
  EXPECT_EQ(r.files_done, 2);
  EXPECT_EQ(r.files_total, 2);
  // 2 from the first archive and 4 from the last. The short MATCH and the one under bad.tar add
  // nothing.
  EXPECT_EQ(r.total, 6);
  // Four MEMBER lines leave two groups: empty.txt has no MATCH, and skipped.txt follows an ARCHIVE
  // line whose time is no number.
  ASSERT_EQ(r.groups.size(), 2u);
  const FileGroup& g = r.groups[0];
  EXPECT_EQ(g.path, "dir/a\tb.zip!src/one\ttab.txt");
  EXPECT_EQ(g.archive, "dir/a\tb.zip");
  EXPECT_EQ(g.member, "src/one\ttab.txt");
  EXPECT_EQ(g.hash, std::string(64, 'a'));
  // A negative time is still a number, so this archive is kept where bad.tar is dropped.
  EXPECT_EQ(g.mtime, -5);
  EXPECT_EQ(g.size, 123u);
  EXPECT_EQ(g.fmt, "zip");
  EXPECT_TRUE(g.selected);
  EXPECT_TRUE(g.expanded);
  ASSERT_EQ(g.items.size(), 1u);
  EXPECT_EQ(g.items[0].line, 3);
  EXPECT_EQ(g.items[0].count, 2);
  // A carriage return in the text travels as backslash and r. The runner can therefore strip raw
  // ones from line ends without touching matched text.
  EXPECT_EQ(g.items[0].text, "foo foo\r");
  EXPECT_EQ(g.items[0].new_text, "bar bar\\");
  EXPECT_TRUE(g.items[0].selected);
  EXPECT_EQ(r.groups[1].path, "dir/c.tar.gz!m");
  EXPECT_EQ(r.groups[1].mtime, 7);
}

TEST(ReadScanAnswer, IncompleteAnswers) {
  // A helper that died part way: what arrived, and nothing examined.
  ScanResult r = read_scan_answer(
      {"ARCHIVE\ta.zip\th\t1\t2\tzip", "MEMBER\tm", "MATCH\t1\t1\tx\ty"});
  EXPECT_EQ(r.groups.size(), 1u);
  // The total stays 0 because no END record came, which is how a cut-off scan differs from a
  // finished one, although its group is kept.
  EXPECT_EQ(r.files_total, 0);
  // A bad pattern: one error, no groups.
  r = read_scan_answer({"ERR\tbad regex: missing ), unterminated subpattern "
                        "at position 0"});
  EXPECT_EQ(r.error,
            "bad regex: missing ), unterminated subpattern at position 0");
  EXPECT_TRUE(r.groups.empty());
  // MATCH before any MEMBER is ignored.
  r = read_scan_answer({"MATCH\t1\t1\tx\ty", "END\t0"});
  EXPECT_TRUE(r.groups.empty());
  // The stray record's count of 1 is left out of the total as well, so the total agrees with the
  // groups.
  EXPECT_EQ(r.total, 0);
}

TEST(AcceptList, ListsArchivesInOrderWithTheirMembersAndLines) {
  // The hash and the time are derived from the archive name, so the expected text shows which
  // archive each ARCHIVE line was filled from: "z.zip" gives 5, "a", tab, "b.tar" gives 7.
  auto group = [](std::string archive, std::string member, bool selected,
                  std::vector<MatchItem> items) {
    FileGroup g;
    g.archive = archive;
    g.member = member;
    g.path = archive + "!" + member;
    g.hash = "h-" + archive;
    g.mtime = static_cast<int64_t>(archive.size());
    g.selected = selected;
    g.items = items;
    return g;
  };
  // The fields are line, old text, new text, count and selected. A LINE record puts the count
  // before the new text and leaves the old text out.
  MatchItem on{1, "a", "new\tone\\", 2, true};
  MatchItem off{4, "b", "two", 1, false};
  FileGroup plain;
  plain.path = "plain.txt";
  plain.items = {on};
  // The two z.zip groups stand apart and out of byte order, so the list has to sort the archives
  // and gather both members under one ARCHIVE line. The plain group has an empty `archive` and
  // must vanish.
  const std::vector<FileGroup> groups = {
      group("z.zip", "m1", true, {on, off}),
      plain,
      group("a\tb.tar", "x\ny", false, {on}),
      group("z.zip", "m2", false, {off}),
  };
  // Names and new text are escaped but the hash is written as it is, so the tab inside the made-up
  // hash stays a raw tab. No BACKUP_PARENT line appears because that argument is left at its
  // default.
  EXPECT_EQ(accept_list(groups, false, "r\too"),
            "SELECTED_ONLY\t0\n"
            "ROOT\tr\\too\n"
            "ARCHIVE\ta\\tb.tar\th-a\tb.tar\t7\n"
            "MEMBER\tx\\ny\t0\n"
            "LINE\t1\t2\tnew\\tone\\\\\n"
            "ARCHIVE\tz.zip\th-z.zip\t5\n"
            "MEMBER\tm1\t1\n"
            "LINE\t1\t2\tnew\\tone\\\\\n"
            "LINE\t4\t1\ttwo\n"
            "MEMBER\tm2\t0\n"
            "LINE\t4\t1\ttwo\n");
  // Filtering works on items, not on groups: m2 keeps its MEMBER line with no LINE under it, and
  // the unselected group still lists its selected item with the flag 0.
  EXPECT_EQ(accept_list(groups, true, "r\too"),
            "SELECTED_ONLY\t1\n"
            "ROOT\tr\\too\n"
            "ARCHIVE\ta\\tb.tar\th-a\tb.tar\t7\n"
            "MEMBER\tx\\ny\t0\n"
            "LINE\t1\t2\tnew\\tone\\\\\n"
            "ARCHIVE\tz.zip\th-z.zip\t5\n"
            "MEMBER\tm1\t1\n"
            "LINE\t1\t2\tnew\\tone\\\\\n"
            "MEMBER\tm2\t0\n");
}

TEST(ReadApplyAnswer, DecodesEveryRecord) {
  ArchiveApplyAnswer a = read_apply_answer(
      {"REPORT\t2\t5\t.torvane-backup-x\\ty", "CONFLICT\tc\\\\d.zip",
       "VERIFIED\tv.tar", "ERR\tp.zip: verify failed", "REPORT\t1", "junk"});
  // Still 2 after the later "REPORT", "1" record: that one has too few fields and must not
  // overwrite the complete report.
  EXPECT_EQ(a.archives, 2);
  EXPECT_EQ(a.replacements, 5);
  EXPECT_EQ(a.backup_dir, ".torvane-backup-x\ty");
  EXPECT_EQ(a.conflicts, Lines{"c\\d.zip"});
  EXPECT_EQ(a.verified, Lines{"v.tar"});
  EXPECT_EQ(a.errors, Lines{"p.zip: verify failed"});
}

TEST(ScanArgs, PassesTwelveArgumentsInOrder) {
  // The values alternate along the argument list, so exchanging two neighbouring flags would
  // change the result.
  Opts o;
  o.find_regex = false;
  o.replace_regex = true;
  o.case_sensitive = false;
  o.whole_word = true;
  o.recursive = false;
  o.hidden = true;
  EXPECT_EQ(scan_args("r", "f", "t", o, true, false),
            (Lines{"gui-scan", "r", "f", "t", "1", "0", "1", "0", "1", "0",
                   "1", "0"}));
}

// Runs the real helper under a fresh TMPDIR and working directory.
class HelperRun : public ::testing::Test {
 protected:
  // TMPDIR gets a directory of its own, so an empty "t" after a run proves that the runner removed
  // what it wrote. The working directory is the scratch directory, which makes the relative path
  // "root" work and catches backups made there.
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    fs::create_directory(tmp_ / "t");
    fs::create_directory(tmp_ / "root");
    tmpdir_.emplace("TMPDIR", (tmp_ / "t").string());
    cwd_.emplace(tmp_.path());
  }
  // Makes archives with Python's own library.
  void python(const std::string& code) {
    // A failed ASSERT leaves this function alone, not the calling test, and it requires the
    // function to return void.
    ASSERT_EQ(testing::run_program({"python3", "-c", code}, nullptr), 0);
  }
  // Members are destroyed in reverse order, so the working directory and TMPDIR changes end before
  // the directory they point into goes away. The optionals allow them to be set up late, once the
  // directories exist.
  testing::TempDir tmp_;
  std::optional<ScopedEnv> tmpdir_;
  std::optional<testing::ScopedChdir> cwd_;
};

TEST_F(HelperRun, WindowFormCountsProgressAndLeavesNoFiles) {
  python(
      "import gzip\n"
      "for n in ('a', 'b'):\n"
      "    open('root/%s.txt.gz' % n, 'wb').write(gzip.compress("
      "b'say \"$HOME\" 50% & more\\n'))\n");
  std::atomic<int32_t> done{0}, total{0};
  Opts o;
  o.find_regex = false;
  // The text to find has quotes, a dollar sign, a percent sign and an ampersand. A shell on the
  // way would alter it and nothing would match.
  Lines lines = run_archive_helper(
      scan_args("root", "\"$HOME\" 50% &", "x", o, false, false), done,
      total);
  EXPECT_EQ(done.load(), 2);
  EXPECT_EQ(total.load(), 2);
  for (const std::string& l : lines) EXPECT_NE(l.rfind("PROGRESS", 0), 0u);
  ScanResult r = read_scan_answer(lines);
  ASSERT_EQ(r.groups.size(), 2u) << ::testing::PrintToString(lines);
  // A .gz file holds one member, named here after the archive without its last suffix.
  EXPECT_EQ(r.groups[0].path, "root/a.txt.gz!a.txt");
  EXPECT_EQ(r.groups[0].items[0].text, "say \"$HOME\" 50% & more");
  EXPECT_EQ(r.files_total, 2);
  EXPECT_TRUE(fs::is_empty(tmp_ / "t"));

  // The console form returns the progress lines too.
  std::string failure;
  lines = run_archive_helper(
      scan_args("root", "\"$HOME\" 50% &", "x", o, false, false), failure);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(lines.front(), "PROGRESS\t1\t2");
  EXPECT_EQ(lines.back(), "END\t2");
}

TEST_F(HelperRun, EmptyRootAndFailures) {
  std::atomic<int32_t> done{0}, total{0};
  const Lines args = scan_args("root", "x", "", Opts{}, false, false);
  // An empty root still gives an END record, so a scan with nothing to do differs from a helper
  // that died.
  EXPECT_EQ(run_archive_helper(args, done, total), Lines{"END\t0"});
  // Usage text on standard error reaches the window's lines.
  Lines usage = run_archive_helper({"no-such-command"}, done, total);
  ASSERT_FALSE(usage.empty());
  EXPECT_NE(usage[0].find("archive helper"), std::string::npos);

  // Interpreters that answer nothing: a failure is reported in the window
  // only; success with no lines is an empty answer.
  fs::create_directory(tmp_ / "bin");
  for (const char* status : {"1", "0"}) {
    testing::write_bytes(tmp_ / "bin" / "python3",
                         std::string("#!/bin/sh\nexit ") + status + "\n");
    fs::permissions(tmp_ / "bin" / "python3", fs::perms::owner_all);
    // PATH names this one directory, so the script is what gets started. Its own first line gives
    // the shell by full path and needs no PATH.
    ScopedEnv path("PATH", (tmp_ / "bin").string());
    Lines want;
    if (std::string(status) == "1")
      want = {"ERR\tarchive helper failed (Python 3 required)"};
    EXPECT_EQ(run_archive_helper(args, done, total), want) << status;
    std::string failure;
    EXPECT_TRUE(run_archive_helper(args, failure).empty()) << status;
    // The console form does not look at the exit status, so even status 1 leaves the reason empty.
    EXPECT_EQ(failure, "") << status;
  }
  EXPECT_TRUE(fs::is_empty(tmp_ / "t"));
}

TEST_F(HelperRun, WholeLinesOnlyTrailingEndsGoAndThreeFieldProgressCounts) {
  // An interpreter that answers with CRLF line ends and a PROGRESS line
  // with a field too many, which is an ordinary line, and dies while
  // writing its last line.
  fs::create_directory(tmp_ / "bin");
  testing::write_bytes(tmp_ / "bin" / "python3",
                       "#!/bin/sh\nprintf 'PROGRESS\\t4\\t9\\r\\n"
                       "PROGRESS\\t5\\t9\\t1\\nEND\\t9\\r\\r\\n"
                       "MATCH\\t3\\t1\\tfoo\\tba'\n");
  fs::permissions(tmp_ / "bin" / "python3", fs::perms::owner_all);
  ScopedEnv path("PATH", (tmp_ / "bin").string());
  const Lines args = scan_args("root", "x", "", Opts{}, false, false);
  std::atomic<int32_t> done{0}, total{0};
  // The first line has three fields once its CR is gone, so it is counted and withheld; the
  // four-field one is returned. END loses both CRs. The last MATCH has all five fields but no line
  // feed, and returning it would pass "ba" off as the whole new text.
  EXPECT_EQ(run_archive_helper(args, done, total),
            (Lines{"PROGRESS\t5\t9\t1", "END\t9"}));
  EXPECT_EQ(done.load(), 4);
  EXPECT_EQ(total.load(), 9);
  std::string failure;
  // The same output in the console form keeps the three-field PROGRESS line as well.
  EXPECT_EQ(run_archive_helper(args, failure),
            (Lines{"PROGRESS\t4\t9", "PROGRESS\t5\t9\t1", "END\t9"}));
}

TEST_F(HelperRun, UnusableTemporaryDirectory) {
  ScopedEnv tmpdir("TMPDIR", (tmp_ / "missing").string());
  const Lines args = scan_args("root", "x", "", Opts{}, false, false);
  // The window form answers with the reason; the console form gives it
  // apart from the lines.
  std::atomic<int32_t> done{0}, total{0};
  Lines lines = run_archive_helper(args, done, total);
  ASSERT_EQ(lines.size(), 1u);
  // The rest of the message is the system's reason, so just the start is compared.
  EXPECT_EQ(lines[0].rfind("ERR\tcannot write the archive helper: ", 0), 0u)
      << lines[0];
  // The accept list is written before the helper script, so its failure is the one reported, even
  // with no groups at all.
  EXPECT_EQ(apply_archive_groups({}, false, "root", "").error.rfind(
                "cannot write the accept list: ", 0),
            0u);
  std::string failure;
  EXPECT_TRUE(run_archive_helper(args, failure).empty());
  EXPECT_EQ(failure.rfind("cannot write the archive helper: ", 0), 0u)
      << failure;
  // Cleared so that the message of the previous call cannot satisfy the next check.
  failure.clear();
  EXPECT_TRUE(run_archive_apply("SELECTED_ONLY\t0\n", failure).empty());
  EXPECT_EQ(failure.rfind("cannot write the accept list: ", 0), 0u) << failure;
}

TEST_F(HelperRun, WithoutAnInterpreter) {
  fs::create_directory(tmp_ / "empty-path");
  ScopedEnv path("PATH", (tmp_ / "empty-path").string());
  std::atomic<int32_t> done{0}, total{0};
  const Lines args = scan_args("root", "x", "", Opts{}, false, false);
  const std::string missing =
      "Python 3 is needed for archives (python3 was not found)";
  // The window form carries the reason as an ERR record, while the console form below gives the
  // bare text.
  EXPECT_EQ(run_archive_helper(args, done, total), Lines{"ERR\t" + missing});
  std::string failure;
  EXPECT_TRUE(run_archive_helper(args, failure).empty());
  EXPECT_EQ(failure, missing);
  EXPECT_TRUE(fs::is_empty(tmp_ / "t"));
}

TEST_F(HelperRun, PlantedModulesAndLinksAreNotUsed) {
  // The size has to be set before addfile, which copies that many bytes from the stream.
  python(
      "import tarfile, io\n"
      "with tarfile.open('root/a.tar', 'w') as t:\n"
      "    i = tarfile.TarInfo('m.txt'); i.size = 4\n"
      "    t.addfile(i, io.BytesIO(b'foo\\n'))\n");
  // A tarfile.py in the temporary directory, the working directory and a
  // PYTHONPATH directory would each run if the interpreter looked there.
  fs::create_directory(tmp_ / "pp");
  // PrintToString quotes and escapes the path, and for ordinary paths the result is also a valid
  // Python string.
  const std::string plant =
      "open(" + ::testing::PrintToString((tmp_ / "planted-ran").string()) +
      ", 'w').close()\n";
  for (fs::path dir : {tmp_ / "t", tmp_.path(), tmp_ / "pp"})
    testing::write_bytes(dir / "tarfile.py", plant);
  ScopedEnv pythonpath("PYTHONPATH", (tmp_ / "pp").string());
  // A link where the script would go under a predictable name.
  testing::write_bytes(tmp_ / "victim", "keep");
  const std::string old_name =
      "torvane-archive-" + std::to_string(getpid()) + ".py";
  fs::create_symlink(tmp_ / "victim", tmp_ / "t" / old_name);
  std::string failure;
  Lines lines = run_archive_helper(
      scan_args("root", "foo", "", Opts{}, false, false), failure);
  EXPECT_EQ(lines.back(), "END\t1");
  // Finding the match in the tar shows that Python's own tarfile did the reading, not a planted
  // one.
  EXPECT_EQ(read_scan_answer(lines).groups.size(), 1u);
  EXPECT_FALSE(fs::exists(tmp_ / "planted-ran"));
  // Writing the script through the link would have replaced this text. The link must also survive
  // the clean-up, since it is not the runner's.
  EXPECT_EQ(testing::read_bytes(tmp_ / "victim"), "keep");
  EXPECT_TRUE(fs::is_symlink(tmp_ / "t" / old_name));
}

TEST_F(HelperRun, RecordsLongerThanOnePieceAreDroppedWhole) {
  // An interpreter that answers with a record of exactly 65,536 bytes with
  // its line feed, then a MATCH whose first piece holds five fields with
  // its new text cut, then a long stray line.
  std::string python3, err;
  // The real interpreter is looked up before PATH changes. Afterwards a bare python3 would find
  // the script below, which would start itself again.
  ASSERT_TRUE(find_program("python3", python3, err)) << err;
  fs::create_directory(tmp_ / "bin");
  // The first record is 10 + 32,762 + 1 + 32,762 + 1 = 65,536 bytes, exactly the limit, and must
  // be kept. In the second, the first 65,536 bytes already look like a complete MATCH with a
  // shortened new text. The stray line of 140,001 bytes needs more than two pieces.
  testing::write_bytes(
      tmp_ / "bin" / "python3",
      "#!/bin/sh\nexec " + python3 +
          " -c \"import sys; w = sys.stdout.write; "
          "w('MATCH\\t1\\t1\\t' + 'e' * 32762 + '\\t' + 'e' * 32762 + "
          "'\\n'); w('MATCH\\t2\\t1\\tfoo\\t' + 'b' * 70000 + '\\n'); "
          "w('x' * 140000 + '\\n'); w('END\\t1\\n')\"\n");
  fs::permissions(tmp_ / "bin" / "python3", fs::perms::owner_all);
  // The real interpreter may be a launcher that looks at PATH itself.
  ScopedEnv path("PATH", (tmp_ / "bin").string() + ":" + std::getenv("PATH"));
  const Lines args = scan_args("root", "x", "", Opts{}, false, false);
  std::atomic<int32_t> done{0}, total{0};
  for (bool window : {false, true}) {
    std::string failure;
    Lines lines = window ? run_archive_helper(args, done, total)
                         : run_archive_helper(args, failure);
    // The END line after the two dropped records shows that reading picks up again at the next
    // true line start.
    ASSERT_EQ(lines.size(), 2u) << window;
    EXPECT_EQ(lines[0].size(), 65535u);
    EXPECT_EQ(lines[1], "END\t1");
  }
}

TEST_F(HelperRun, ApplyThroughTheAcceptFile) {
  python(
      "import gzip\n"
      "open('root/n.txt.gz', 'wb').write(gzip.compress(b'foo\\r\\nkeep\\n'))"
      "\n");
  std::atomic<int32_t> done{0}, total{0};
  // The scan runs in replace mode, so the MATCH records carry the new text that the accept list
  // sends back.
  ScanResult r = read_scan_answer(run_archive_helper(
      scan_args("root", "foo", "bar", Opts{}, true, false), done, total));
  ASSERT_EQ(r.groups.size(), 1u);
  ApplyReport report = apply_archive_groups(r.groups, false, "root", "");
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.files, 1);
  EXPECT_EQ(report.replacements, 1);
  // With no backup parent given, the directory is made in the working directory and reported by
  // relative name, hence the join with tmp_ below.
  EXPECT_EQ(report.backup_dir.rfind(".torvane-backup-", 0), 0u);
  EXPECT_TRUE(fs::exists(tmp_ / report.backup_dir / "manifest.tsv"));
  EXPECT_TRUE(fs::is_empty(tmp_ / "t"));
  // The same groups again: the archive changed, so it conflicts.
  report = apply_archive_groups(r.groups, false, "root", "");
  EXPECT_EQ(report.files, 0);
  // The groups still hold the hash and time from before the first rewrite, which is what gives the
  // change away.
  EXPECT_EQ(report.conflicts, Lines{"root/n.txt.gz"});
  EXPECT_EQ(report.error, "all selected archives conflicted");
}

}  // namespace
}  // namespace torvane
