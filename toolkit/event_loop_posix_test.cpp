// The event loop's wait on a descriptor beside the X connection, which
// only POSIX has.
// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <unistd.h>

#include "draw/testutil.h"
#include "toolkit/event_loop.h"

namespace torvane {
namespace {

// The wait between passes ends as soon as the watched descriptor has
// input; the timeout only bounds a failure.
TEST(EventLoop, TheWaitEndsOnInputOnTheWatchedDescriptor) {
  Display* d = testing::test_display();
  XSync(d, True);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  wait_for_input(d, fds[0], 60000);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace torvane
