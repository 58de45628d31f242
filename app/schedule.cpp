/*
 * Decides when an edit leads to a scan and whether its result counts, reading no clock itself:
 * callers pass the time in.
 */
#include "app/schedule.h"

namespace torvane {

SigChange note_signature(Debounce& d, std::string_view sig, bool live,
                         int64_t now_ms) {
  if (sig == d.last_sig) return SigChange::kSame;
  // Stored even with Live off, so the same text later gives kSame.
  d.last_sig = sig;
  if (!live) return SigChange::kLiveOff;
  d.deadline_ms = now_ms + d.debounce_ms;
  return SigChange::kArmed;
}

bool take_due(Debounce& d, int64_t now_ms) {
  if (d.deadline_ms < 0 || now_ms < d.deadline_ms) return false;
  d.deadline_ms = -1;
  return true;
}

bool scan_is_stale(int64_t result_gen, int64_t current_gen, bool cancelled) {
  return cancelled || result_gen != current_gen;
}

}  // namespace torvane
