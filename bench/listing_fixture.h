// The result the redraw benchmarks show in torvane's listing: 130 files of
// 20 matching lines, each indented with a tab and holding UTF-8 text, as a
// tree of code gives them; the listing comes to about 200 KB.
#pragma once

#include <string>
#include <vector>

#include "engine/records.h"

namespace torvane::bench {

// The Find text whose matches the listing marks.
inline const char* kListingFind = "caf\xc3\xa9";

inline std::vector<FileGroup> listing_groups() {
  std::vector<FileGroup> groups;
  for (int f = 0; f < 130; ++f) {
    FileGroup g;
    g.path = "src/module_" + std::to_string(f) + "/na\xc3\xafve.cpp";
    for (int i = 0; i < 20; ++i) {
      MatchItem it;
      it.line = 10 + i;
      it.text = "\tint caf\xc3\xa9_" + std::to_string(i) + " = compute(value, " +
                std::to_string(f) +
                ");\t// \xe6\x97\xa5\xe6\x9c\xac caf\xc3\xa9 cr\xc3\xa8me "
                "br\xc3\xbb" "l\xc3\xa9" "e";
      it.new_text = it.text;
      it.count = 2;
      g.items.push_back(it);
    }
    groups.push_back(g);
  }
  return groups;
}

}  // namespace torvane::bench
