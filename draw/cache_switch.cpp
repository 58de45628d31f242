/*
 * Decides once whether caching is on and keeps the answer in g_state, whose unread value marks
 * that the environment has not been consulted yet.
 */
#include "draw/cache_switch.h"

#include <cstdlib>
#include <cstring>

namespace xf {
namespace {

enum class CacheState { kUnread, kOn, kOff };
CacheState g_state = CacheState::kUnread;

}  // namespace

bool caching_enabled() {
  if (g_state == CacheState::kUnread) {
    const char* v = std::getenv("VANTOR_NO_CACHE");
    const bool off =
        v != nullptr && (std::strcmp(v, "1") == 0 || std::strcmp(v, "on") == 0);
    g_state = off ? CacheState::kOff : CacheState::kOn;
  }
  return g_state == CacheState::kOn;
}

}  // namespace xf
