// How many threads a search works with.
#pragma once

#include <string>

namespace torvane {

struct ThreadSetting {
  int threads = 1;
  std::string warning;  // empty, or why `value` was not taken
};

// The largest thread count TORVANE_THREADS may ask for.
constexpr int kMaxThreads = 256;

// Reads a TORVANE_THREADS value: a whole number from 1 to kMaxThreads gives
// that many threads; no value (null or empty) gives `hardware` (at least 1);
// anything else gives `hardware` too, with a warning naming the value.
ThreadSetting parse_thread_setting(const char* value, unsigned hardware);

// The thread count for a search starting now, read from TORVANE_THREADS
// (the hardware thread count by default). A bad value is reported on
// standard error ("warning: " + the warning), once per process.
int search_threads();

// `asked` when it is 1 or more (a --threads switch), else search_threads().
int search_threads(int asked);

}  // namespace torvane
