// The walk at its limits: a directory whose path is too long for the
// system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <gtest/gtest.h>

#include "engine/walk/files.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;
using testing::write_bytes;

// Makes `levels` nested directories of 200-byte names below `top`, one
// element at a time (the whole path is longer than any call takes), with
// "f.txt" in the first of them. Returns false when that fails.
bool make_deep_tree(const fs::path& top, int levels) {
  int dir = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  const std::string name(200, 'd');
  bool ok = dir >= 0;
  for (int i = 0; ok && i < levels; ++i) {
    ok = mkdirat(dir, name.c_str(), 0700) == 0;
    const int next = ok ? openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY) : -1;
    close(dir);
    dir = next;
    ok = ok && dir >= 0;
    if (ok && i == 0) {
      const int f = openat(dir, "f.txt", O_WRONLY | O_CREAT | O_EXCL, 0600);
      ok = f >= 0 && close(f) == 0;
    }
  }
  if (dir >= 0) close(dir);
  return ok;
}

TEST(WalkLimits, DirectoryPathTooLongIsWarnedAboutAndTheWalkGoesOn) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const fs::path root = dir / "t";
  fs::create_directory(root);
  ASSERT_TRUE(make_deep_tree(root, PATH_MAX / 200 + 2));
  write_bytes(root / "z.txt", "after\n");

  std::vector<std::string> warnings;
  const auto files = iter_files(root.string(), Opts(), [&](const std::string& w) {
    warnings.push_back(w);
  });
  const std::string first = root.string() + "/" + std::string(200, 'd');
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].string(), first + "/f.txt");
  EXPECT_EQ(files[1], root / "z.txt");  // the walk went on past it
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind(first + "/", 0), 0u) << warnings[0];
  EXPECT_NE(warnings[0].find(": File name too long; not searched"), std::string::npos)
      << warnings[0].substr(warnings[0].size() - 60);
}

}  // namespace
}  // namespace torvane
