/*
 * Exercises PrivateDir against the real file system, each test inside its own scratch TempDir.
 * Four tests point TMPDIR into it before calling create(), because the default root is read from
 * the environment at the moment of the call; the last one passes its roots explicitly. Where
 * removal matters, the object lives in an inner scope, so the checks after that scope see what its
 * destructor left behind.
 */
#include "sys/private_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "sys/test_support.h"

namespace fs = std::filesystem;

namespace torvane {
namespace {

TEST(PrivateDir, CreatesPrivateFilesAndRemovesEverything) {
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  testing::ScopedEnv env("TMPDIR", tmp.path().string());
  // Declared outside the scope below, so the paths outlive the object and can be checked once it
  // is gone.
  std::string dir, file;
  {
    PrivateDir pd;
    std::string err;
    ASSERT_TRUE(pd.create("torvane-run-", err)) << err;
    dir = pd.path();
    EXPECT_EQ(fs::path(dir).parent_path(), tmp.path());
    EXPECT_EQ(fs::path(dir).filename().string().rfind("torvane-run-", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The length is given because the text holds a zero byte: without it the string would end
    // after four bytes. The CR LF pair would show any newline translation on the way to disk.
    std::string bytes("a\r\nb\0c", 6);
    ASSERT_TRUE(pd.write_file("torvane-archive-1.py", bytes, file, err))
        << err;
    EXPECT_EQ(testing::read_bytes(file), bytes);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second file of the same name is refused, not overwritten.
    std::string again;
    EXPECT_FALSE(pd.write_file("torvane-archive-1.py", "x", again, err));
    // write_file() sets its path argument only on success, so a refused call leaves it empty.
    EXPECT_EQ(again, "");
    EXPECT_EQ(testing::read_bytes(file), bytes);
  }
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(dir));
}

TEST(PrivateDir, NeverFollowsALinkPlantedInside) {
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  testing::ScopedEnv env("TMPDIR", tmp.path().string());
  fs::path victim = tmp / "victim";
  testing::write_bytes(victim, "keep");
  {
    PrivateDir pd;
    std::string file, err;
    ASSERT_TRUE(pd.create("torvane-run-", err)) << err;
    fs::create_symlink(victim, fs::path(pd.path()) / "s.py");
    // The link already holds the name s.py, so exclusive creation fails instead of opening the
    // victim through it.
    EXPECT_FALSE(pd.write_file("s.py", "evil", file, err));
    EXPECT_FALSE(err.empty());
  }
  // Removing the directory removed the link, not its target.
  EXPECT_EQ(testing::read_bytes(victim), "keep");
}

TEST(PrivateDir, RefusesNamesThatLeaveTheDirectory) {
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  testing::ScopedEnv env("TMPDIR", tmp.path().string());
  PrivateDir pd;
  std::string made_err;
  ASSERT_TRUE(pd.create("torvane-run-", made_err)) << made_err;
  for (const char* name : {"", ".", "..", "../x", "a/b"}) {
    std::string file, err;
    EXPECT_FALSE(pd.write_file(name, "x", file, err)) << name;
    EXPECT_FALSE(err.empty()) << name;
  }
  // The private directory sits directly in tmp, so "../x" would have landed here had the name been
  // joined unchecked.
  EXPECT_FALSE(fs::exists(tmp / "x"));
}

TEST(PrivateDir, ReportsAnUnusableTemporaryDirectory) {
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  testing::ScopedEnv env("TMPDIR", (tmp / "missing").string());
  PrivateDir pd;
  std::string made_err;
  EXPECT_FALSE(pd.create("torvane-run-", made_err));
  // check_temp_root() passes a root it cannot look at, so this message comes from the failed
  // mkdtemp, which names the root.
  EXPECT_NE(made_err.find("missing"), std::string::npos) << made_err;
  EXPECT_EQ(pd.path(), "");
  std::string file, err;
  EXPECT_FALSE(pd.write_file("a", "x", file, err));
  EXPECT_FALSE(err.empty());
}

// A temporary directory in which another user may rename our private
// directory away is refused, with the variable to set instead.
TEST(PrivateDir, RefusesATemporaryDirectoryOthersMayRenameIn) {
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  // Only root can give a directory away, so the two cases with another owner are skipped for
  // ordinary users.
  const bool root = geteuid() == 0;
  struct Case {
    const char* name;
    mode_t mode;
    bool other_owner;  // chown to nobody (needs root)
    const char* refusal;  // "" when accepted
  };
  // Write permission for group or others is accepted only with the sticky bit: 01777 passes, 0777
  // does not. Ownership is tested first, so "theirs-sticky" is refused despite its sticky bit.
  const Case cases[] = {
      {"mine", 0755, false, ""},
      {"sticky", 01777, false, ""},
      {"group-sticky", 01770, false, ""},
      {"open", 0777, false, "others may rename or remove names in the "
                            "temporary directory "},
      {"group", 0775, false, "others may rename or remove names in the "
                             "temporary directory "},
      {"theirs", 0755, true, "the temporary directory "},
      {"theirs-sticky", 01777, true, "the temporary directory "},
  };
  for (const Case& c : cases) {
    if (c.other_owner && !root) continue;
    const fs::path dir = tmp / c.name;
    fs::create_directory(dir);
    // The mode is set separately because creation is subject to the umask: under 022, a directory
    // asked for as 0777 would come out as 0755.
    ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
    if (c.other_owner) {
      ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    }
    PrivateDir pd;
    std::string err;
    const bool made = pd.create("torvane-run-", err, dir.string(), "TEMP");
    const std::string refusal = c.refusal;
    if (refusal.empty()) {
      EXPECT_TRUE(made) << c.name << ": " << err;
      continue;
    }
    EXPECT_FALSE(made) << c.name;
    const std::string want =
        refusal + (c.other_owner ? dir.string() + " belongs to another user"
                                 : dir.string()) +
        "; set TEMP to a directory of your own";
    EXPECT_EQ(err, want) << c.name;
    // The check runs before mkdtemp, so a refused root has nothing created in it.
    EXPECT_TRUE(fs::is_empty(dir)) << c.name;
  }
  // The directory a link leads to is the one looked at.
  fs::create_directory_symlink(tmp / "open", tmp / "to-open");
  fs::create_directory_symlink(tmp / "mine", tmp / "to-mine");
  std::string err;
  // Relies on the modes the loop left behind: "open" is still 0777 and "mine" 0755. Each unnamed
  // PrivateDir is destroyed at the end of its statement, taking along any directory it made.
  EXPECT_FALSE(PrivateDir().create("torvane-run-", err,
                                   (tmp / "to-open").string()));
  EXPECT_TRUE(PrivateDir().create("torvane-run-", err,
                                  (tmp / "to-mine").string()))
      << err;
}

}  // namespace
}  // namespace torvane
