/*
 * Builds the search expression by taking the find text as a pattern or escaping it into a literal,
 * then compiling it with the case and whole-word options.
 */
#include "engine/match/compile.h"

#include <cstring>

namespace torvane {

std::string regex_escape(std::string_view text) {
  static const char kMeta[] = ".^$|()[]{}*+?\\";
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    // strchr also matches the terminating NUL of kMeta, so without the first test a NUL byte would
    // gain a backslash.
    if (c != '\0' && std::strchr(kMeta, c) != nullptr) out += '\\';
    out += c;
  }
  return out;
}

Regex compile_find(const std::string& find, const Opts& opts) {
  return Regex::compile(opts.find_regex ? find : regex_escape(find),
                        !opts.case_sensitive, opts.whole_word);
}

bool compile_find_or_error(const std::string& find, const Opts& opts,
                           std::optional<Regex>& re, std::string& err) {
  try {
    re = compile_find(find, opts);
    return true;
  } catch (const RegexError& e) {
    err = std::string("bad regex: ") + e.what();
    return false;
  }
}

}  // namespace torvane
