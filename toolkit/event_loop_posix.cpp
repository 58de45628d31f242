// The POSIX half of wait_for_input (event_loop.h): one poll() on the X
// connection and the watched descriptor.
#include <poll.h>

#include "toolkit/event_loop.h"

namespace torvane {

void wait_for_input(Display* display, int fd, int timeout_ms) {
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {fd, POLLIN, 0}};
  // An interrupted wait is a short one: the loop comes back.
  poll(fds, fd < 0 ? 1 : 2, timeout_ms);
}

}  // namespace torvane
