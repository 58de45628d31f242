// The POSIX half of state_dir.h: the XDG base directory rules.
#include "sys/state_dir.h"

#include <cstdlib>

namespace torvane {

StatePlace state_place() {
  StatePlace place{"", "XDG_STATE_HOME", "torvane"};
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') {
    place.base = state;
  } else if (const char* home = std::getenv("HOME");
             home != nullptr && home[0] == '/') {
    place.base = std::string(home) + "/.local/state";
  }
  return place;
}

}  // namespace torvane
