// wait_word_os.h on Linux: a private futex on the word.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "sys/wait_word_os.h"

namespace torvane {

void sleep_while(const std::atomic<uint32_t>* word, uint32_t seen) {
  syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void wake_sleepers(std::atomic<uint32_t>* word, bool all) {
  syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, all ? INT32_MAX : 1, nullptr,
          nullptr, 0);
}

}  // namespace torvane
