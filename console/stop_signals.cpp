/*
 * Keeps the flag, the signal's number and the displaced handlers at file level, because a handler
 * receives only the number; StopSignals objects therefore share them and must not overlap.
 */
#include "console/stop_signals.h"

#include <csignal>
#include <iterator>

namespace torvane {

namespace {

constexpr int kStopSignals[] = {
    SIGTERM, SIGINT,
#ifdef SIGHUP
    SIGHUP,
#endif
};

std::atomic<bool> stop_asked{false};
volatile std::sig_atomic_t stop_signal = 0;

using Handler = void (*)(int);
Handler old_handlers[std::size(kStopSignals)];

extern "C" void ask_to_stop(int sig) {
  // Stored before the flag, so whoever sees the flag finds the number.
  stop_signal = sig;
  stop_asked.store(true);
}

}  // namespace

StopSignals::StopSignals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
    old_handlers[i] = std::signal(kStopSignals[i], ask_to_stop);
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
    std::signal(kStopSignals[i], old_handlers[i]);
}

const std::atomic<bool>* StopSignals::flag() const { return &stop_asked; }

// SIGINT, number 2, gives 130.
int StopSignals::status() const { return 128 + stop_signal; }

}  // namespace torvane
