// When the live search starts a scan, and which scan results still count.
//
// The event loop summarises everything a scan depends on in a query
// signature once per pass. A change of it re-arms a debounce deadline, so a
// scan becomes due a fixed time after the last edit rather than once per
// keystroke. Every scan carries a generation number; a result whose
// generation is no longer current is stale and is thrown away.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

// Debounce state of the live search. Times are steady-clock milliseconds.
struct Debounce {
  std::string last_sig;      // signature of the last started scan or edit
  int64_t deadline_ms = -1;  // when a debounced scan is due; -1 when none
  int debounce_ms = 250;     // quiet time after the last edit
};

enum class SigChange {
  kSame,     // the signature did not change
  kArmed,    // it changed with Live on; a scan is due debounce_ms from now
  kLiveOff,  // it changed with Live off; nothing new is scheduled
};

// Compares `sig` with the last signature. On a change it becomes the last
// one and, when `live`, the deadline is (re-)armed to now_ms + debounce_ms;
// with Live off a deadline already armed is left as it is.
SigChange note_signature(Debounce& d, std::string_view sig, bool live,
                         int64_t now_ms);

// True once an armed deadline has been reached (now_ms >= deadline_ms); the
// deadline is then disarmed, so each arming fires only once. The caller
// starts the scan only if Live is still on. Setting deadline_ms to -1
// (Cancel) disarms it without firing.
bool take_due(Debounce& d, int64_t now_ms);

// Whether a result from the scan of generation `result_gen` is to be
// dropped: the counter `current_gen` moved on since that scan started (a
// newer scan, a cancel or a clear), or the scan saw its cancel request.
bool scan_is_stale(int64_t result_gen, int64_t current_gen, bool cancelled);

}  // namespace torvane
