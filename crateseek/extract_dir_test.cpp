/*
 * Tries prepare_extract_dir on real folders, links, modes and owners inside a temporary directory.
 * The tests go from creating a missing folder, through refusals for what stands at the path
 * itself, to refusals for a folder above it. Besides the result they check the reason given and
 * that a refusal leaves nothing new behind.
 */
#include "crateseek/extract_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "sys/test_support.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// lstat looks at a link itself, not at its target. The mask drops the file type bits but keeps the
// sticky bit, so the result compares directly with a value such as 0700.
mode_t mode_of(const fs::path& p) {
  struct stat st;
  EXPECT_EQ(lstat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(ExtractDir, CreatesAMissingFolderPrivate) {
  TempDir tmp;
  const fs::path dir = tmp / "out";
  const mode_t old = umask(0);  // even a lax umask gives a private folder
  std::string err;
  const bool ok = prepare_extract_dir(dir, err);
  // The umask belongs to the whole process, so it is put back before an assertion can leave the
  // test.
  umask(old);
  ASSERT_TRUE(ok) << err;
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(mode_of(dir), 0700u);
  // Accepted again as it stands, untouched.
  EXPECT_TRUE(prepare_extract_dir(dir, err)) << err;
}

TEST(ExtractDir, RefusesUnsafeFoldersAndChangesNothing) {
  TempDir tmp;
  fs::create_directory(tmp / "real");
  fs::create_symlink(tmp / "real", tmp / "link");
  fs::create_directory(tmp / "shared");
  // Set by chmod because the umask would take bits away from the mode of a newly created folder.
  chmod((tmp / "shared").c_str(), 0777);
  fs::create_directory(tmp / "group");
  chmod((tmp / "group").c_str(), 0770);
  testing::write_bytes(tmp / "file", "x");
  struct Case {
    const char* name;
    std::string path;
    const char* why;
  };
  // The missing parent gets as far as the attempt to create the folder, as the folders above are
  // checked beforehand only when the parent exists. That is why its message is "cannot create".
  const Case cases[] = {
      {"link to a folder", (tmp / "link").string(), "is a symbolic link"},
      {"dangling link", (tmp / "dangling").string(), "is a symbolic link"},
      {"world-writable", (tmp / "shared").string(),
       "is writable by group or others"},
      {"group-writable", (tmp / "group").string(),
       "is writable by group or others"},
      {"a file", (tmp / "file").string(), "is not a folder"},
      {"missing parent", (tmp / "no" / "out").string(), "cannot create"},
      {"empty path", "", "no folder given"},
  };
  // The table holds only path strings, so the link may be made after it, as long as it exists
  // before the loop.
  fs::create_symlink(tmp / "gone", tmp / "dangling");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    EXPECT_FALSE(prepare_extract_dir(c.path, err));
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
  }
  // The dangling link's target must not have been created through the link.
  EXPECT_FALSE(fs::exists(tmp / "gone"));
  EXPECT_EQ(mode_of(tmp / "shared"), 0777u);
}

TEST(ExtractDir, RefusesAFolderWhoseParentOthersCanWriteTo) {
  TempDir tmp;
  struct Case {
    const char* name;
    mode_t parent_mode;
    bool ok;
  };
  const Case cases[] = {
      {"world-writable parent", 0777, false},
      {"group-writable parent", 0770, false},
      {"sticky world-writable parent", 01777, true},
      {"private parent", 0700, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path parent = tmp / c.name;
    // Made before the chmod, so that "deeper" keeps an ordinary mode and only `parent` differs
    // between the cases.
    fs::create_directories(parent / "deeper");
    chmod(parent.c_str(), c.parent_mode);
    // One folder lies directly in `parent` and one a level further down, which shows that the
    // check climbs past the nearest parent.
    for (const fs::path& dir : {parent / "out", parent / "deeper" / "out"}) {
      std::string err;
      EXPECT_EQ(prepare_extract_dir(dir, err), c.ok) << err;
      // A refused folder must not even be created: the folders above are checked first.
      EXPECT_EQ(fs::exists(dir), c.ok);
      if (!c.ok) {
        // The message names the folder at fault, which for "deeper/out" is `parent` and not
        // "deeper".
        EXPECT_NE(err.find(parent.string() + ", above " + dir.string() +
                           ", is writable by group or others"),
                  std::string::npos)
            << err;
      }
    }
  }
  // A link above the folder is followed to the folders it names.
  fs::create_directory_symlink(tmp / "world-writable parent",
                               tmp / "through");
  std::string err;
  EXPECT_FALSE(prepare_extract_dir(tmp / "through" / "deeper" / "out", err));
  EXPECT_NE(err.find("is writable by group or others"), std::string::npos)
      << err;
}

TEST(ExtractDir, RefusesAFolderOfAnotherUser) {
  // Giving a folder to another user takes root's rights, so other users skip the test.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  TempDir tmp;
  const fs::path dir = tmp / "theirs";
  fs::create_directory(dir);
  // Leaves ownership as the only ground for refusal.
  chmod(dir.c_str(), 0700);
  ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
  std::string err;
  EXPECT_FALSE(prepare_extract_dir(dir, err));
  EXPECT_NE(err.find("belongs to another user"), std::string::npos) << err;
  // So is a folder below a parent of another user.
  const fs::path below = tmp / "under";
  fs::create_directories(below / "out");
  // No one but the owner can write here, so the mode gives no reason to refuse. "out" stays this
  // user's own with mode 0700 and passes its own check, which leaves the owner of "under" as the
  // cause.
  chmod(below.c_str(), 0755);
  chmod((below / "out").c_str(), 0700);
  ASSERT_EQ(chown(below.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(prepare_extract_dir(below / "out", err));
  EXPECT_NE(err.find(below.string() + ", above "), std::string::npos) << err;
}

}  // namespace
}  // namespace torvane
