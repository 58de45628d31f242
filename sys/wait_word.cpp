#include "sys/wait_word.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <thread>

namespace torvane {

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the system waits on the atomic's own four bytes");

// A wait this short costs less than sleeping and being woken.
constexpr int kSpins = 16;

// Sleeps while `*word` holds `seen`, as the system compares it; may return
// early.
void sleep_while(const std::atomic<uint32_t>* word, uint32_t seen) {
#ifdef _WIN32
  WaitOnAddress(const_cast<std::atomic<uint32_t>*>(word), &seen, sizeof seen,
                INFINITE);
#else
  syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
#endif
}

}  // namespace

void WaitWord::wait(uint32_t seen, std::memory_order order) const {
  for (int i = 0; i < kSpins; ++i) {
    if (word_.load(order) != seen) return;
    std::this_thread::yield();
  }
  for (;;) {
    // Pairs with the count in notify().
    sleepers_.fetch_add(1, std::memory_order_acq_rel);
    const bool changed = word_.load(order) != seen;
    if (!changed) sleep_while(&word_, seen);
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
    if (changed || word_.load(order) != seen) return;
  }
}

void WaitWord::wake(bool all) {
#ifdef _WIN32
  if (all) {
    WakeByAddressAll(&word_);
  } else {
    WakeByAddressSingle(&word_);
  }
#else
  syscall(SYS_futex, &word_, FUTEX_WAKE_PRIVATE, all ? INT32_MAX : 1, nullptr,
          nullptr, 0);
#endif
}

}  // namespace torvane
