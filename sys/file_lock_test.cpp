#include "sys/file_lock.h"

#include <gtest/gtest.h>

#include "sys/checked_io_os.h"
#include "sys/path_text.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

// Two opens of one file take turns on its lock, as two runs do.
TEST(FileLock, TwoOpensOfOneFileTakeTurns) {
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  const std::string path = path_text(tmp / "a.txt");
  testing::write_bytes(path, "foo\n");
  FileStamp stamp;
  std::string err;
  bool refused = false;
  int first = -1, second = -1;
  ASSERT_TRUE(open_regular(path, true, first, stamp, refused, err)) << err;
  ASSERT_TRUE(open_regular(path, true, second, stamp, refused, err)) << err;

  EXPECT_TRUE(lock_file(first, err)) << err;
  EXPECT_EQ(try_lock_file(second, err), LockTry::kBusy);
  unlock_file(first);
  EXPECT_EQ(try_lock_file(second, err), LockTry::kTaken);
  EXPECT_EQ(try_lock_file(first, err), LockTry::kBusy);
  // Closing gives the lock back as well.
  EXPECT_TRUE(close_file(second, err)) << err;
  EXPECT_EQ(try_lock_file(first, err), LockTry::kTaken);
  EXPECT_TRUE(close_file(first, err)) << err;
}

// The lock holds back other lockers only: the file stays readable through
// another open while it is held, as the archive helper's rewrite needs.
TEST(FileLock, HeldLockLeavesTheFileReadable) {
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  const std::string path = path_text(tmp / "a.txt");
  testing::write_bytes(path, "foo\n");
  FileStamp stamp;
  std::string err;
  bool refused = false;
  int held = -1;
  ASSERT_TRUE(open_regular(path, true, held, stamp, refused, err)) << err;
  ASSERT_TRUE(lock_file(held, err)) << err;
  EXPECT_EQ(testing::read_bytes(path), "foo\n");
  EXPECT_TRUE(close_file(held, err)) << err;
}

}  // namespace
}  // namespace torvane
