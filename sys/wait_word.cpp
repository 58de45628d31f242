/*
 * Blocks a thread until the word changes, counting it as a sleeper beforehand so that notify() can
 * skip the system call when nobody waits.
 */
#include "sys/wait_word.h"

#include "sys/wait_word_os.h"

namespace torvane {

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the system waits on the atomic's own four bytes");

}  // namespace

void WaitWord::wait(uint32_t seen, std::memory_order order) const {
  for (;;) {
    // Pairs with the count in notify().
    sleepers_.fetch_add(1, std::memory_order_acq_rel);
    const bool changed = word_.load(order) != seen;
    // The system compares the word with seen again, so a change since the load prevents the sleep.
    if (!changed) sleep_while(&word_, seen);
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
    if (changed || word_.load(order) != seen) return;
  }
}

void WaitWord::wake(bool all) { wake_sleepers(&word_, all); }

}  // namespace torvane
