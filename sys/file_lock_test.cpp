#include "sys/file_lock.h"

#include <gtest/gtest.h>

#include "sys/checked_io_os.h"
#include "sys/path_text.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

// One small file, opened as often as a test needs.
class FileLock : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    path_ = path_text(tmp_ / "a.txt");
    testing::write_bytes(path_, "foo\n");
  }

  int open_it() {
    FileStamp stamp;
    std::string err;
    bool refused = false;
    int fd = -1;
    EXPECT_TRUE(open_regular(path_, true, fd, stamp, refused, err)) << err;
    return fd;
  }

  testing::TempDir tmp_;
  std::string path_;
};

// Two opens of one file take turns on its lock, as two runs do.
TEST_F(FileLock, TwoOpensOfOneFileTakeTurns) {
  std::string err;
  const int first = open_it(), second = open_it();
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
TEST_F(FileLock, HeldLockLeavesTheFileReadable) {
  std::string err;
  const int held = open_it();
  ASSERT_TRUE(lock_file(held, err)) << err;
  EXPECT_EQ(testing::read_bytes(path_), "foo\n");
  EXPECT_TRUE(close_file(held, err)) << err;
}

}  // namespace
}  // namespace torvane
