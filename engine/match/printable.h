// File names as they are shown to people.
#pragma once

#include <string>
#include <string_view>

namespace torvane {

// `name` with each control character (bytes below 0x20, and 0x7f) written
// as an escape: "\n", "\r", "\t", or "\xHH" for the others, so that a name
// holding a line feed or a terminal escape prints as one visible line.
// Every other byte, a backslash included, is kept as it is.
std::string printable_name(std::string_view name);

}  // namespace torvane
