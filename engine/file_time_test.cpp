/*
 * Checks the file time functions on real files in a temporary directory: the unit and epoch
 * against the system clock, exact round trips of chosen times, and the results for an absent file.
 */
#include "engine/file_time.h"

#include <ctime>

#include <gtest/gtest.h>

#include "engine/test_support.h"

namespace torvane {
namespace {

TEST(FileTime, IsNanosecondsSinceTheUnixEpoch) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const auto path = dir / "f.txt";
  int64_t before = static_cast<int64_t>(std::time(nullptr));
  testing::write_bytes(path, "x");
  int64_t got = file_mtime_ns(path);
  int64_t after = static_cast<int64_t>(std::time(nullptr));
  // std::time gives whole seconds, and a file system may stamp from a coarser clock, so one second
  // of slack is allowed on either side.
  EXPECT_GE(got / 1000000000, before - 1);
  EXPECT_LE(got / 1000000000, after + 1);
}

TEST(FileTime, SetAndGetRoundTrip) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const auto path = dir / "f.txt";
  testing::write_bytes(path, "x");
  const int64_t cases[] = {
      1700000000123456789,  // nanoseconds survive
      1000000000,           // a whole second
      0,                    // the epoch itself
      -1500000000,          // before the epoch, not on a second
  };
  for (int64_t ns : cases) {
    ASSERT_TRUE(set_file_mtime_ns(path, ns)) << ns;
    EXPECT_EQ(file_mtime_ns(path), ns);
  }
}

// The directory exists and only the name in it is absent, so the failure comes from the file
// itself.
TEST(FileTime, MissingFile) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  EXPECT_EQ(file_mtime_ns(dir / "missing"), 0);
  EXPECT_FALSE(set_file_mtime_ns(dir / "missing", 5));
}

}  // namespace
}  // namespace torvane
