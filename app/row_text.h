// The texts of the list rows: a file row names its file (an archive member
// as archive!member), a match row shows the change whatever the length of
// its line.
#pragma once

#include <string>
#include <string_view>

#include "engine/records.h"

namespace torvane {

// The name a file row starts with: the file's name, or for an archive
// member the archive's file name, "!" and the member's path.
std::string group_row_name(const FileGroup& g);

// The text of a match row in at most `chars` characters (fewer than the
// line number and the arrow need gives those alone): "LINE: ", a window of
// the old line around its first change, "   ->   " and the same window of
// the new line. Tabs are shown as spaces to stops of 8 columns from the
// line's start, and "…" stands where the window cuts the line.
std::string match_row_text(int line, std::string_view old_text,
                           std::string_view new_text, int chars);

}  // namespace torvane
