// A 32-bit word that threads can sleep on until it changes: the blocking
// wait of the search's worker threads (ordered_files.h). It does what
// std::atomic<uint32_t>::wait and notify do, on the system's own wait on an
// address (a futex on Linux, WaitOnAddress on Windows), because the C++
// library of the Windows build can lose a notify.
#pragma once

#include <atomic>
#include <cstdint>

namespace torvane {

class WaitWord {
 public:
  uint32_t load(std::memory_order order = std::memory_order_seq_cst) const {
    return word_.load(order);
  }
  void store(uint32_t value,
             std::memory_order order = std::memory_order_seq_cst) {
    word_.store(value, order);
  }
  uint32_t fetch_add(uint32_t value,
                     std::memory_order order = std::memory_order_seq_cst) {
    return word_.fetch_add(value, order);
  }

  // Returns once the word no longer holds `seen`: at once when it does not,
  // else after sleeping until a notify (it never spins). The load that saw the change has
  // the memory order `order`.
  void wait(uint32_t seen,
            std::memory_order order = std::memory_order_seq_cst) const;

  // Wake every thread in wait(), or one of them. Call them after each
  // change of the word that a waiter may be waiting for; they cost nothing
  // while no thread sleeps.
  void notify_all() { notify(true); }
  void notify_one() { notify(false); }

 private:
  void notify(bool all) {
    // A read-modify-write, so that of this and a waiter's count in wait()
    // the later one sees the earlier: either this sees the waiter, or the
    // waiter sees the change of the word made before it.
    if (sleepers_.fetch_add(0, std::memory_order_acq_rel) != 0) wake(all);
  }
  void wake(bool all);

  std::atomic<uint32_t> word_{0};
  mutable std::atomic<uint32_t> sleepers_{0};
};

}  // namespace torvane
