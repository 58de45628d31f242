// The process-wide switch shared by the colour and font caches.
#pragma once

namespace xf {

// Whether the caches may keep what they allocate. Read once, on the first
// call, from the environment: VANTOR_NO_CACHE set to exactly "1" or exactly
// "on" turns caching off for the rest of the process; any other value, or
// no variable at all, leaves it on. GUI thread only.
bool caching_enabled();

}  // namespace xf
