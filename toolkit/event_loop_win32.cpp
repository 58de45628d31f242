// The Windows half of wait_for_input (event_loop.h): the backend turns the
// thread's messages into events, so the wait is for a message, including
// one that came in before the wait began and is still in the queue.
#include <windows.h>

#include "toolkit/event_loop.h"

namespace torvane {

void wait_for_input(Display*, int, int timeout_ms) {
  MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(timeout_ms),
                              QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace torvane
