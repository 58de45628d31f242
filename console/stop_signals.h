// The signals that end a console command while it waits for a child: while
// a StopSignals lives, SIGTERM, SIGINT and SIGHUP only set its flag, which
// the command hands to the child's runner, so that the child is asked to
// stop and the command ends once it has, through its own returns (its
// private folders removed on the way), with status().
#pragma once

#include <atomic>

namespace torvane {

class StopSignals {
 public:
  StopSignals();
  // Puts back what the signals did before.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Set by the first of the signals to come.
  const std::atomic<bool>* flag() const;
  bool asked() const { return flag()->load(); }
  // 128 + the number of the signal that came.
  int status() const;
};

}  // namespace torvane
