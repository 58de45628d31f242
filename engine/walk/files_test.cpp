#include "engine/walk/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/walk/langs.h"
#include "engine/walk/walk_ahead.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_bytes;

// The walk's result as paths relative to `root`, in the order returned.
std::vector<std::string> walk(const fs::path& root, const Opts& opts) {
  std::vector<std::string> rel;
  const std::string prefix = root.native() + "/";
  for (const fs::path& p : iter_files(root.native(), opts)) {
    std::string s = p.native();
    EXPECT_EQ(s.compare(0, prefix.size(), prefix), 0) << s;
    rel.push_back(s.substr(prefix.size()));
  }
  return rel;
}

class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    // Created in reverse order, so that the listing order is unlikely to be
    // the sorted one.
    const char* files[] = {
        "z.txt",         "src/.env",          "src/.cache/a.py",
        "src/.git/x",    "src/.venv/y",       "src/main.PY",
        "src/setup.cfg", "Build/x.c",         "build/x.c",
        "target/t.rs",   "node_modules/m.js", "__pycache__/p.py",
        "a.txt",         "a/b.txt",           "a-b/c.txt",
        ".hidden.txt",   "deep/er/est/f.py"};
    for (int i = static_cast<int>(std::size(files)) - 1; i >= 0; --i) {
      fs::path p = tmp_ / files[i];
      fs::create_directories(p.parent_path());
      write_bytes(p, "x\n");
    }
    fs::create_symlink("a.txt", tmp_ / "link-to-file");
    fs::create_symlink("deep", tmp_ / "link-to-dir");
    fs::create_symlink("missing", tmp_ / "dangling");
    mkfifo((tmp_ / "fifo").c_str(), 0600);
  }
  TempDir tmp_;
};

TEST_F(WalkTest, RecursiveSkipsHiddenAndSkipDirsAndSortsByElement) {
  // "a/b.txt" sorts before "a-b/..." and "a.txt": names are compared one
  // element at a time, not as flat strings.
  EXPECT_EQ(
      walk(tmp_.path(), Opts{}),
      (std::vector<std::string>{"Build/x.c", "a/b.txt", "a-b/c.txt", "a.txt",
                                "deep/er/est/f.py", "link-to-file",
                                "src/main.PY", "src/setup.cfg", "z.txt"}));
}

TEST_F(WalkTest, HiddenOnStillSkipsVersionControlAndVenv) {
  Opts opts;
  opts.hidden = true;
  EXPECT_EQ(walk(tmp_.path(), opts),
            (std::vector<std::string>{
                ".hidden.txt", "Build/x.c", "a/b.txt", "a-b/c.txt", "a.txt",
                "deep/er/est/f.py", "link-to-file", "src/.cache/a.py",
                "src/.env", "src/main.PY", "src/setup.cfg", "z.txt"}));
}

TEST(Walk, BackupDirectoriesAreNeverEntered) {
  TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  for (const char* f : {".torvane-backup-20260101-120000/0-a.txt",
                        ".torvane-backup-20260101-120000-1/0-a.txt",
                        ".torvane-backupx/kept.txt", "a.txt"}) {
    fs::create_directories((tmp / f).parent_path());
    write_bytes(tmp / f, "x\n");
  }
  Opts opts;
  opts.hidden = true;
  EXPECT_EQ(walk(tmp.path(), opts),
            (std::vector<std::string>{".torvane-backupx/kept.txt", "a.txt"}));
}

TEST_F(WalkTest, NonRecursiveListsDirectFilesOnly) {
  Opts opts;
  opts.recursive = false;
  EXPECT_EQ(walk(tmp_.path(), opts),
            (std::vector<std::string>{"a.txt", "link-to-file", "z.txt"}));
}

TEST_F(WalkTest, LanguageFilterLowerCasesExtensions) {
  Opts opts;
  opts.lang = "Python";
  EXPECT_EQ(walk(tmp_.path(), opts),
            (std::vector<std::string>{"deep/er/est/f.py", "src/main.PY"}));
}

TEST_F(WalkTest, RootThatIsAFileIsReturnedAloneWithoutFilters) {
  Opts opts;
  opts.lang = "Rust";
  const std::string file = (tmp_ / ".hidden.txt").native();
  auto got = iter_files(file, opts);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].native(), file);
  // A link to a file as the root counts as that file.
  const std::string link = (tmp_ / "link-to-file").native();
  got = iter_files(link, opts);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].native(), link);
}

TEST_F(WalkTest, RootAsTypedPrefixesEveryPath) {
  Opts opts;
  opts.lang = "C";
  auto got = iter_files(tmp_.path().native() + "/", opts);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].native(), tmp_.path().native() + "/Build/x.c");
}

TEST_F(WalkTest, VisitorThatStopsEndsTheWholeWalk) {
  // Stopping inside a subdirectory must not resume with the next entry of
  // the directories above it.
  for (size_t stop_after : {1u, 2u, 5u}) {
    std::vector<std::string> seen;
    walk_files(tmp_.path().native(), Opts{}, [&](const WalkFile& file) {
      seen.push_back(file.path.substr(tmp_.path().native().size() + 1));
      return seen.size() < stop_after;
    });
    const std::vector<std::string> all = walk(tmp_.path(), Opts{});
    EXPECT_EQ(seen, std::vector<std::string>(all.begin(),
                                             all.begin() + stop_after));
  }
}

// Another user swaps a directory of the tree for a link to elsewhere while
// the walk runs, at the exact point between the listing that named the
// directory and its own listing (the visit of the file before it, on one
// thread): nothing from elsewhere is listed, and the walk goes on.
TEST(Walk, DirectorySwappedForALinkDuringTheWalkIsNotEntered) {
  const struct {
    const char* name;
    std::vector<std::string> files;  // under root/
    std::string swap_at;             // the visit at which root/DIR is swapped
    std::string dir;
    std::vector<std::string> walked;
  } cases[] = {
      {"the directory itself", {"a.txt", "d/f.txt", "z.txt"}, "a.txt", "d",
       {"a.txt", "z.txt"}},
      {"a directory above it, already listed",
       {"p/a.txt", "p/q/f.txt", "z.txt"}, "p/a.txt", "p", {"p/a.txt", "z.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    const fs::path root = tmp / "root", outside = tmp / "outside";
    for (const auto& f : c.files) {
      fs::create_directories((root / f).parent_path());
      write_bytes(root / f, "foo\n");
      fs::create_directories((outside / f).parent_path());
      write_bytes(outside / f, "secret\n");
    }
    Opts opts;
    opts.threads = 1;
    std::vector<std::string> walked;
    const std::string prefix = root.native() + "/";
    walk_files(root.native(), opts, [&](const WalkFile& file) {
      const std::string rel = file.path.substr(prefix.size());
      walked.push_back(rel);
      if (rel == c.swap_at) {
        fs::rename(root / c.dir, tmp / "moved");
        fs::create_directory_symlink(outside / c.dir, root / c.dir);
      }
      return true;
    });
    EXPECT_EQ(walked, c.walked);
  }
}

// The walk's files are read from the directory they were listed in, however
// the tree changes between the listing and the read.
TEST(Walk, FilesAreReadFromTheDirectoryTheyWereListedIn) {
  const struct {
    const char* name;
    // Run once every file is listed, before any is read.
    void (*change)(const fs::path& root, const fs::path& outside);
    std::optional<std::string> read;  // d/f.txt, as read then
  } cases[] = {
      {"unchanged", [](const fs::path&, const fs::path&) {}, "inside\n"},
      {"its directory swapped for a link",
       [](const fs::path& root, const fs::path& outside) {
         fs::rename(root / "d", root.parent_path() / "moved");
         fs::create_directory_symlink(outside, root / "d");
       },
       "inside\n"},
      {"the file swapped for a link",
       [](const fs::path& root, const fs::path& outside) {
         fs::remove(root / "d" / "f.txt");
         fs::create_symlink(outside / "f.txt", root / "d" / "f.txt");
       },
       std::nullopt},
      {"a link listed as one, retargeted",
       [](const fs::path& root, const fs::path&) {
         fs::remove(root / "d" / "l.txt");
         fs::create_symlink("f.txt", root / "d" / "l.txt");
       },
       "inside\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    const fs::path root = tmp / "root", outside = tmp / "outside";
    fs::create_directories(root / "d");
    fs::create_directories(outside);
    write_bytes(root / "d" / "f.txt", "inside\n");
    write_bytes(root / "d" / "g.txt", "other\n");
    write_bytes(outside / "f.txt", "secret\n");
    fs::create_symlink("g.txt", root / "d" / "l.txt");
    std::vector<WalkFile> files;
    walk_files(root.native(), Opts{}, [&](const WalkFile& file) {
      files.push_back(file);
      return true;
    });
    ASSERT_EQ(files.size(), 3u);
    c.change(root, outside);
    FileBuffer buffer;
    const std::optional<std::string_view> read = buffer.read(files[0]);
    EXPECT_EQ(files[0].path, (root / "d" / "f.txt").native());
    EXPECT_EQ(read ? std::optional<std::string>(*read) : std::nullopt, c.read);
    FileStamp stamp;
    EXPECT_EQ(buffer.read(files[0], &stamp).has_value(), c.read.has_value());
    // The link is followed to what it names now, in its own directory.
    const std::optional<std::string_view> link = buffer.read(files[2]);
    ASSERT_TRUE(link);
    EXPECT_EQ(*link, std::string(c.name).rfind("a link", 0) == 0 ? "inside\n"
                                                                 : "other\n");
  }
}

// Counts the descriptors this process has open.
size_t open_descriptors() {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

TEST(Walk, HoldsNoDirectoryOnceItsFilesAreGone) {
  TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  for (int i = 0; i < 40; ++i) {
    fs::create_directories(tmp / ("d" + std::to_string(i)));
    write_bytes(tmp / ("d" + std::to_string(i)) / "f.txt", "x\n");
    fs::create_directories(tmp / ("e" + std::to_string(i)) / "only-dirs");
  }
  const size_t before = open_descriptors();
  size_t most = 0;
  std::vector<WalkFile> kept;
  Opts opts;
  opts.threads = 4;
  walk_files(tmp.path().native(), opts, [&](const WalkFile& file) {
    most = std::max(most, open_descriptors());
    kept.push_back(file);
    return true;
  });
  ASSERT_EQ(kept.size(), 40u);
  // Each kept file holds its directory; the directories without files, and
  // those the helpers listed ahead, are not held past the walk.
  EXPECT_EQ(open_descriptors(), before + 40);
  EXPECT_LE(most, before + 40 + held_dirs_room() / 4 + 4);
  kept.clear();
  EXPECT_EQ(open_descriptors(), before);
}

TEST(Walk, MissingRootOrNonDirectoryGivesNothing) {
  TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  EXPECT_TRUE(iter_files((tmp / "nope").native(), Opts{}).empty());
  EXPECT_TRUE(iter_files("", Opts{}).empty());
  mkfifo((tmp / "fifo").c_str(), 0600);
  EXPECT_TRUE(iter_files((tmp / "fifo").native(), Opts{}).empty());
}

TEST(Walk, NamesThatAreNotUtf8AreKeptAsBytes) {
  TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  const std::string odd = "caf\xe9 \n.txt";  // Latin-1 byte, space, line feed
  write_bytes(tmp / odd, "x\n");
  auto got = iter_files(tmp.path().native(), Opts{});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].native(), (tmp / odd).native());
}

TEST(LangOk, Table) {
  struct Case {
    const char* file;
    const char* lang;
    bool ok;
  } cases[] = {
      {"A.PY", "Python", true},
      {"setup.cfg", "Python", false},
      {"x.cfg", "Klingon", true},
      {"x.cfg", "(any)", true},
      {"x.cfg", "", true},
      {".bashrc", "Shell", false},
      {".py", "Python", false},  // a leading dot starts no extension
      {"run.sh", "Shell", true},
      {"x.h", "C", true},
      {"x.h", "C++", false},
      {"x.svg", "XML", true},
      {"x.py", "python", true},  // an unknown name (case matters) accepts
      {"dir.py/readme", "Python", false},
      {"a.tar.Py", "Python", true},
      {"noext", "Python", false},
      {"x.", "Python", false},
      {"x.r", "R", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lang_ok(c.file, c.lang), c.ok) << c.file << " / " << c.lang;
  }
}

TEST(Langs, ThirtyRowsWithDistinctLowerCaseExtensions) {
  ASSERT_EQ(LANGS.size(), 30u);
  EXPECT_EQ(LANGS.front().name, "Python");
  EXPECT_EQ(LANGS.back().name, "Markdown");
  std::set<std::string> seen;
  for (const Lang& l : LANGS) {
    ASSERT_FALSE(l.exts.empty()) << l.name;
    for (const std::string& e : l.exts) {
      EXPECT_EQ(e[0], '.') << l.name;
      for (char c : e) EXPECT_FALSE(c >= 'A' && c <= 'Z') << e;
      EXPECT_TRUE(seen.insert(e).second) << e << " is in two rows";
    }
  }
}

TEST(ReadFile, Table) {
  TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  struct Case {
    const char* name;
    std::string content;
    bool ok;
  } cases[] = {
      {"empty", "", true},
      {"crlf", "a\r\nb\r\n", true},
      {"bom", "\xef\xbb\xbfhi\n", true},  // the BOM stays part of the content
      {"exact-cap", std::string(kMaxFileSize, 'a'), true},
      {"one-line-cap", std::string(kMaxFileSize - 1, 'a') + "\n", true},
      {"over-cap", std::string(kMaxFileSize + 1, 'a'), false},
      {"nul-at-end", "text\n" + std::string(1, '\0'), false},
      {"utf16", std::string("\xff\xfeh\0i\0", 6), false},
  };
  // Both readers follow the same rules; each keeps its storage throughout.
  std::string out;
  FileBuffer buffer;
  for (const Case& c : cases) {
    write_bytes(tmp / c.name, c.content);
    EXPECT_EQ(read_file(tmp / c.name, out), c.ok) << c.name;
    const std::optional<std::string_view> view = buffer.read(tmp / c.name);
    EXPECT_EQ(view.has_value(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_TRUE(out == c.content) << c.name;
      EXPECT_TRUE(view && *view == c.content) << c.name;
    }
  }
  // The storage is reused: a small file after a big one leaves no stale
  // bytes, and nothing of an accepted file shows through a refused one.
  ASSERT_TRUE(read_file(tmp / "exact-cap", out));
  ASSERT_TRUE(read_file(tmp / "crlf", out));
  EXPECT_EQ(out, "a\r\nb\r\n");
  ASSERT_TRUE(buffer.read(tmp / "exact-cap"));
  EXPECT_EQ(buffer.read((tmp / "crlf").native()), "a\r\nb\r\n");
  EXPECT_EQ(buffer.read(tmp / "nul-at-end"), std::nullopt);
  EXPECT_EQ(buffer.read(tmp / "empty"), "");
}

TEST(ReadFile, SizeTheFileDoesNotReportIsReadToTheEnd) {
  // Files under /proc claim a size of 0 yet hold text: the reading must go
  // on past the size fstat gave, keeping what it read so far as it grows.
  const char* file = "/proc/self/status";
  struct stat st;
  ASSERT_EQ(stat(file, &st), 0);
  ASSERT_EQ(st.st_size, 0);
  std::string out;
  ASSERT_TRUE(read_file(file, out));
  EXPECT_EQ(out.rfind("Name:\t", 0), 0u) << out;
  EXPECT_GT(out.size(), 100u);
  FileBuffer fresh;
  const std::optional<std::string_view> view = fresh.read(std::string(file));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->rfind("Name:\t", 0), 0u) << *view;
  EXPECT_GT(view->size(), 100u);
  EXPECT_EQ(view->back(), '\n');
}

TEST(ReadFile, RefusesWhatIsNotARegularReadableFile) {
  TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  std::string out;
  EXPECT_FALSE(read_file(tmp / "missing", out));
  EXPECT_FALSE(read_file(tmp.path(), out));
  // A FIFO with no writer must not block the reader.
  ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(read_file(tmp / "fifo", out));
  write_bytes(tmp / "target", "linked\n");
  fs::create_symlink("target", tmp / "link");
  EXPECT_TRUE(read_file(tmp / "link", out));
  EXPECT_EQ(out, "linked\n");
}

}  // namespace
}  // namespace torvane
