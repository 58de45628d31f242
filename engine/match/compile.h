// Turns the Find text and the options into one compiled expression.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/match/opts.h"
#include "engine/match/regex.h"

namespace torvane {

// `text` with a backslash before each of . ^ $ | ( ) [ ] { } * + ? and \ ;
// every other byte is copied unchanged.
std::string regex_escape(std::string_view text);

// Compiles `find` (escaped first unless opts.find_regex; wrapped in
// "\b(?:" ... ")\b" when opts.whole_word, where in UTF-8 text letters,
// marks and digits of every script are word characters; case-insensitive
// unless opts.case_sensitive). A `find` that is not UTF-8 is refused. The result is meant for one line at a time, so "^"
// and "$" refer to the ends of the searched line. Throws RegexError; callers
// report "bad regex: " + what().
Regex compile_find(const std::string& find, const Opts& opts);

// compile_find for callers that report a bad pattern as a message: true
// with the compiled expression in `re`; for a bad pattern false with `err`
// set to "bad regex: " + the library's description, and `re` left as it
// was.
bool compile_find_or_error(const std::string& find, const Opts& opts,
                           std::optional<Regex>& re, std::string& err);

}  // namespace torvane
