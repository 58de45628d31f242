/*
 * Maps the shared command-line toggles onto Opts fields through a table, with --apply handled
 * apart because its flag lies outside Opts.
 */
#include "console/switches.h"

namespace torvane {

namespace {

struct OptsSwitch {
  const char* name;
  // A pointer to member lets one loop set whichever field the row names; a new boolean toggle
  // needs just a row.
  bool Opts::*field;
  bool value;
};

constexpr OptsSwitch kOptsSwitches[] = {
    {"--find-regex", &Opts::find_regex, true},
    {"--no-find-regex", &Opts::find_regex, false},
    {"--replace-regex", &Opts::replace_regex, true},
    {"--no-replace-regex", &Opts::replace_regex, false},
    {"-i", &Opts::case_sensitive, false},
    {"-w", &Opts::whole_word, true},
};

}  // namespace

bool read_shared_switch(const std::string& arg, Opts& opts, bool& apply) {
  if (arg == "--apply") {
    apply = true;
    return true;
  }
  for (const OptsSwitch& s : kOptsSwitches) {
    if (arg == s.name) {
      opts.*s.field = s.value;
      return true;
    }
  }
  return false;
}

}  // namespace torvane
