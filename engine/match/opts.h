// Search options shared by every search, replace and scan.
#pragma once

#include <memory>
#include <string>

namespace torvane {

// The walk's filter (engine/walk/path_filter.h).
class PathFilter;

// Plain value record, copied freely. The defaults are the console's.
struct Opts {
  bool find_regex = true;      // Find text is an ECMAScript regex; else literal
  bool replace_regex = true;   // template expands \1..\9, \n, \t, \\ ; else literal
  bool case_sensitive = true;  // false compiles the pattern case-insensitive
  bool whole_word = false;     // wrap the pattern in \b(?: ... )\b
  bool recursive = true;       // descend into subdirectories
  bool hidden = false;         // include names beginning with "."
  std::string lang;            // a LANGS name, "(any)", or empty
  int threads = 0;             // 0: as search_threads() says
  std::shared_ptr<const PathFilter> filter;  // null: the walk's own rules
};

}  // namespace torvane
