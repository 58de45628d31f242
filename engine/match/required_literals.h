// The literals a pattern's matches cannot do without: a set of strings such
// that every match of the pattern holds at least one of them. Internal to
// engine/regex.cpp, which looks for them first and runs the full matcher
// only on the lines that hold one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// For an ECMAScript pattern already accepted by std::regex with the same
// `icase`: a set of non-empty byte strings of which every match of the
// pattern contains one (compared without regard to ASCII case when
// `icase`, and then given in lower case), or an empty set when no such set
// is worth looking for (it would need an empty string, too many strings, or
// strings of a single byte). For example "deprecated|obsolete" gives both
// words, "(get|set)Value" gives "getValue" and "setValue", "\w+Error\b"
// gives "Error", and "[a-z]+" gives nothing.
std::vector<std::string> required_literals(std::string_view pattern,
                                           bool icase);

}  // namespace torvane
