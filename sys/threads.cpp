#include "sys/threads.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace torvane {

ThreadSetting parse_thread_setting(const char* value, unsigned hardware) {
  ThreadSetting s;
  s.threads = hardware == 0 ? 1
                            : static_cast<int>(std::min<unsigned>(
                                  hardware, static_cast<unsigned>(kMaxThreads)));
  if (value == nullptr || *value == '\0') return s;
  const char* end = value + std::strlen(value);
  int n = 0;
  const auto [ptr, ec] = std::from_chars(value, end, n);
  if (ec == std::errc() && ptr == end && n >= 1 && n <= kMaxThreads) {
    s.threads = n;
    return s;
  }
  std::string shown(value, std::min<size_t>(std::strlen(value), 40));
  s.warning = "TORVANE_THREADS=\"" + shown + "\" is not a whole number from 1 to " +
              std::to_string(kMaxThreads) + "; using " +
              std::to_string(s.threads) + " thread(s)";
  return s;
}

namespace {

std::atomic<ThreadWarningHandler> warning_handler{nullptr};

}  // namespace

void set_thread_warning_handler(ThreadWarningHandler handler) {
  warning_handler.store(handler);
}

int search_threads() {
  const ThreadSetting s = parse_thread_setting(
      std::getenv("TORVANE_THREADS"), std::thread::hardware_concurrency());
  static std::atomic<bool> warned{false};
  if (!s.warning.empty() && !warned.exchange(true)) {
    const ThreadWarningHandler handler = warning_handler.load();
    if (handler != nullptr) handler(s.warning);
  }
  return s.threads;
}

int search_threads(int asked) { return asked >= 1 ? asked : search_threads(); }

}  // namespace torvane
