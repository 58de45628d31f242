#include "sys/state_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sys/backup_dir.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(StateDir, WhereTheVariablesPutIt) {
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  const std::string home = (tmp / "home").string();
  struct Case {
    const char* state;  // XDG_STATE_HOME; null: unset
    std::string base;
  };
  const Case cases[] = {
      {nullptr, home + "/.local/state"},
      {"", home + "/.local/state"},
      {"relative/state", home + "/.local/state"},
      {"/srv/state", "/srv/state"},
  };
  testing::ScopedEnv h("HOME", home);
  for (const Case& c : cases) {
    testing::ScopedEnv s("XDG_STATE_HOME", c.state ? c.state : "");
    if (c.state == nullptr) unsetenv("XDG_STATE_HOME");
    const StatePlace place = state_place();
    EXPECT_EQ(place.base, c.base) << (c.state ? c.state : "(unset)");
    EXPECT_EQ(place.variable, "XDG_STATE_HOME");
    EXPECT_EQ(place.name, "torvane");
  }
}

TEST(StateDir, MadePrivateAndReused) {
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  // The missing levels of the base are made too, each 0700.
  testing::ScopedEnv s("XDG_STATE_HOME", (tmp / "a/b").string());
  std::string dir, err;
  ASSERT_TRUE(backup_home(dir, err)) << err;
  EXPECT_EQ(fs::path(dir), tmp / "a/b/torvane/backups");
  for (const char* level : {"a", "a/b", "a/b/torvane", "a/b/torvane/backups"})
    EXPECT_EQ(mode_of(tmp / level), 0700u) << level;
  std::string again;
  ASSERT_TRUE(backup_home(again, err)) << err;
  EXPECT_EQ(again, dir);
  // An apply's directory in it is named as in the working directory.
  std::string backup;
  ASSERT_TRUE(make_backup_dir(dir, backup, err)) << err;
  EXPECT_EQ(fs::path(backup).parent_path(), fs::path(dir));
  EXPECT_EQ(fs::path(backup).filename().string().rfind(".torvane-backup-", 0), 0u);
  EXPECT_EQ(mode_of(backup), 0700u);
}

TEST(StateDir, RefusesWhatOthersCouldChange) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own files as another user";
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  fs::create_directory(tmp / "shared");
  chmod((tmp / "shared").c_str(), 01777);
  fs::create_directory(tmp / "foreign");
  ASSERT_EQ(chown((tmp / "foreign").c_str(), 65534, 65534), 0);
  fs::create_directory(tmp / "mine");
  chmod((tmp / "mine").c_str(), 0700);
  fs::create_directory_symlink(tmp / "mine", tmp / "their-link");
  ASSERT_EQ(lchown((tmp / "their-link").c_str(), 65534, 65534), 0);
  fs::create_directory(tmp / "mine/torvane");
  ASSERT_EQ(chown((tmp / "mine/torvane").c_str(), 65534, 65534), 0);
  struct Case {
    const char* base;
    std::string err;
  };
  const std::string advice = "; set XDG_STATE_HOME to a directory of your own";
  const Case cases[] = {
      {"shared", "others may write in the state directory " +
                     (tmp / "shared").string() + advice},
      {"foreign", "the state directory " + (tmp / "foreign").string() +
                      " belongs to another user" + advice},
      {"their-link", "the state directory " + (tmp / "their-link").string() +
                         " is a link of another user" + advice},
      {"mine", (tmp / "mine/torvane").string() +
                   " is not a directory of this user; not used"},
  };
  for (const Case& c : cases) {
    std::string dir, err;
    EXPECT_FALSE(state_dir({(tmp / c.base).string(), "XDG_STATE_HOME", "torvane"},
                           dir, err))
        << c.base;
    EXPECT_EQ(err, c.err) << c.base;
    EXPECT_EQ(dir, "") << c.base;
  }
  EXPECT_FALSE(fs::exists(tmp / "shared/torvane"));
  EXPECT_FALSE(fs::exists(tmp / "foreign/torvane"));
}

}  // namespace
}  // namespace torvane
