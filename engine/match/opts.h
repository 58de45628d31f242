// Search options shared by every search, replace and scan.
#pragma once

#include <string>

namespace torvane {

// Plain value record, copied freely. The defaults are the console's.
struct Opts {
  bool find_regex = true;      // Find text is an ECMAScript regex; else literal
  bool replace_regex = true;   // template expands \1..\9, \n, \t, \\ ; else literal
  bool case_sensitive = true;  // false compiles the pattern case-insensitive
  bool whole_word = false;     // wrap the pattern in \b(?: ... )\b
  bool recursive = true;       // descend into subdirectories
  bool hidden = false;         // include names beginning with "."
  std::string lang;            // a LANGS name, "(any)", or empty
};

}  // namespace torvane
