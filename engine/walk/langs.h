// The languages the language filter knows, with their file extensions.
#pragma once

#include <string>
#include <vector>

namespace torvane {

struct Lang {
  std::string name;               // e.g. "C++"; compared exactly
  std::vector<std::string> exts;  // lower case, leading dot: ".cpp"
};

// Thirty rows, in the order the window lists them. Built before main() and
// read-only afterwards.
extern const std::vector<Lang> LANGS;

}  // namespace torvane
