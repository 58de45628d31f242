// The platform's half of wait_word.cpp (wait_word_posix.cpp, a futex;
// wait_word_win32.cpp, WaitOnAddress): sleeping on and waking the four bytes
// of an atomic word.
#pragma once

#include <atomic>
#include <cstdint>

namespace torvane {

// Sleeps while `*word` holds `seen`, as the system compares it; may return
// early.
void sleep_while(const std::atomic<uint32_t>* word, uint32_t seen);

// Wakes one thread sleeping on `word` in sleep_while(), or all of them.
void wake_sleepers(std::atomic<uint32_t>* word, bool all);

}  // namespace torvane
