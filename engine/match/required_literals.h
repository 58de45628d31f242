// The literals a pattern's matches cannot do without: a set of strings such
// that every match of the pattern holds at least one of them. Internal to
// engine/regex.cpp, which looks for them first and runs the full matcher
// only on the lines that hold one.
#pragma once

#include <string>
#include <vector>

#include "engine/match/regex_syntax.h"

namespace torvane {

// For the tokens of a pattern read as `form` with the same `icase`: a set
// of non-empty byte strings of which every match of the pattern in that
// reading contains one (compared without regard to ASCII case when
// `icase`, and then given in lower case; a character past ASCII that
// Unicode folds into k or s is one of its own strings then), or an empty set when no such set
// is worth looking for (it would need an empty string, too many strings, or
// strings of a single byte). For example "deprecated|obsolete" gives both
// words, "(get|set)Value" gives "getValue" and "setValue", "\w+Error\b"
// gives "Error", and "[a-z]+" gives nothing.
std::vector<std::string> required_literals(const std::vector<Token>& tokens,
                                           TextForm form, bool icase);

}  // namespace torvane
