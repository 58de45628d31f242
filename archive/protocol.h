// The archive helper's line protocol: field escaping and the splitting of
// a record line into its tab-separated fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// Writes each backslash as "\\", each tab as "\t", each line feed as "\n"
// and each carriage return as "\r"; every other byte stays as it is.
std::string escape_field(std::string_view text);

// The inverse of escape_field, left to right: a backslash followed by "t",
// "n" or "r" gives a tab, line feed or carriage return, a backslash
// followed by any other byte gives that byte, and a backslash at the very
// end stays a backslash.
std::string unescape_field(std::string_view text);

// Splits `line` at every tab (an empty line gives one empty field).
std::vector<std::string> split_fields(std::string_view line);

}  // namespace torvane
