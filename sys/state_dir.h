// The suite's own directory for what outlives a run: the backups the
// window makes. state_dir.cpp checks and creates it; the platform half
// (state_dir_posix.cpp, state_dir_win32.cpp) says where it is.
#pragma once

#include <string>

namespace torvane {

// Where the state directory lies, before anything is checked or made.
struct StatePlace {
  // The user's directory that holds it: $XDG_STATE_HOME, or
  // $HOME/.local/state when that variable is unset or not an absolute
  // path; on Windows %LOCALAPPDATA%. "" when it cannot be told.
  std::string base;
  // The variable a user sets to move it: "XDG_STATE_HOME" ("LOCALAPPDATA").
  std::string variable;
  // The suite's directory in `base`: "torvane" ("Torvane" on Windows).
  std::string name;
};

// The platform half: where the state directory lies.
StatePlace state_place();

// The state directory, `base`/`name`, made ready for use: the missing parts
// of `base` are created (mode 0700), then `base` is refused when it is a
// link that another user owns, when its real directory belongs to another
// user (root excepted) or when the group or others may write in it, as
// anyone who may could put a directory of their own in the suite's place.
// `name` is created with mode 0700 or, when it is there, accepted only as a
// real directory of this user. Returns true with `dir` set; otherwise
// false with `err` saying why, e.g. "the state directory /srv/s belongs to
// another user; set XDG_STATE_HOME to a directory of your own".
bool state_dir(const StatePlace& place, std::string& dir, std::string& err);

// The directory the window keeps its backups in: "backups" in the state
// directory of state_place(), made as state_dir makes its own.
bool backup_home(std::string& dir, std::string& err);

}  // namespace torvane
