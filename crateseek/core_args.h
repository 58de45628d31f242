// The core command line that the window builds from its fields.
#pragma once

#include <string>
#include <vector>

namespace torvane {

// What an action takes from the window's fields.
struct CoreFields {
  std::string archive;      // the archive field
  std::string find;         // the find field
  std::string construct;    // the construct list's item; "" or "(none)": none
  std::string extract_dir;  // the extract field
  bool regex = false;
  bool ignore_case = true;
  bool nested = true;
  bool binary = false;
};

// The core's arguments for `command` ("search", "list" or "extract"): the
// command word and every option first, then "--", then the operands, so
// that no field text is ever read as an option whatever it begins with.
//
//   options:  unless "list": "--construct" NAME when a construct is chosen,
//             "-e", "-i", "--binary" as ticked; for every command
//             "--no-nested" when nested archives are off; for "extract"
//             "--extract" DIR; last "--progress", which makes the core
//             say how far it is and mark its matches (see CoreStream).
//   operands: unless "list": the pattern (an empty argument in its place
//             when a construct is chosen, else the find text); then the
//             archive. Every text is one argument, an empty one included.
std::vector<std::string> build_core_args(const std::string& command,
                                         const CoreFields& fields);

}  // namespace torvane
