// How many threads a search works with.
#pragma once

#include <string>
#include <string_view>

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

// Hears the warning about a bad TORVANE_THREADS value.
using ThreadWarningHandler = void (*)(std::string_view warning);

// Makes `handler` the one that search_threads() hands its warning to (the
// programs print it on standard error). Without a handler the warning is
// dropped. Set it at the start of main, before any search begins.
void set_thread_warning_handler(ThreadWarningHandler handler);

// The thread count for a search starting now, read from TORVANE_THREADS
// (the hardware thread count by default). A bad value's warning is handed
// to the handler set by set_thread_warning_handler(), once per process.
int search_threads();

// `asked` when it is 1 or more (a --threads switch), else search_threads().
int search_threads(int asked);

}  // namespace torvane
