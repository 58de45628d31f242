/*
 * Checks the last-write time functions on files in a temporary directory: against the wall clock,
 * by setting and reading back, and on a missing path.
 */
#include "sys/file_time.h"

#include <ctime>

#include <gtest/gtest.h>

#include "sys/test_support.h"

namespace torvane {
namespace {

TEST(FileTime, IsNanosecondsSinceTheUnixEpoch) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const auto path = dir / "f.txt";
  int64_t before = static_cast<int64_t>(std::time(nullptr));
  testing::write_bytes(path, "x");
  int64_t got = 0;
  std::string err;
  ASSERT_TRUE(file_mtime_ns(path, got, err)) << err;
  int64_t after = static_cast<int64_t>(std::time(nullptr));
  // The clock is read in whole seconds and a file's time may come from a coarser clock, so a
  // second of slack is allowed on either side.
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
  std::string err;
  for (int64_t ns : cases) {
    ASSERT_TRUE(set_file_mtime_ns(path, ns, err)) << ns << err;
    // Starts at 1, which is none of the cases, so a read that left it untouched could not pass for
    // the epoch's 0.
    int64_t got = 1;
    ASSERT_TRUE(file_mtime_ns(path, got, err)) << err;
    EXPECT_EQ(got, ns);
  }
}

TEST(FileTime, MissingFile) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string missing = (dir / "missing").string();
  int64_t ns = 7;
  std::string err;
  EXPECT_FALSE(file_mtime_ns(missing, ns, err));
  EXPECT_EQ(ns, 7);  // left alone
  // The whole text is compared, so the path and the system's reason must both be in it.
  EXPECT_EQ(err, "cannot read the time of " + missing +
                     ": No such file or directory");
  EXPECT_FALSE(set_file_mtime_ns(missing, 5, err));
  EXPECT_EQ(err, "cannot set the time of " + missing +
                     ": No such file or directory");
}

}  // namespace
}  // namespace torvane
