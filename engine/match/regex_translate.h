// Translation of an ECMAScript pattern, as regex_syntax reads it, into a
// PCRE2 pattern with the same meaning. Internal to engine/regex.cpp.
#pragma once

#include <string>
#include <vector>

#include "engine/match/regex_syntax.h"

namespace torvane {

struct Translation {
  // For subjects that are one line without its line feed. To be compiled
  // with PCRE2_DOLLAR_ENDONLY.
  std::string line;
  // For buffers of lines separated by line feeds: the same pattern with the
  // line feed removed from everything an atom can match, so that no match
  // reaches over a line end. To be compiled with PCRE2_MULTILINE.
  std::string buffer;
  // The pattern is to be compiled with PCRE2_NO_START_OPTIMIZE, because
  // PCRE2 10.42 would miss matches of it: it holds a look-ahead (whose first
  // character is taken for one the match needs besides its other required
  // ones: (?=_)b?_ does not match "_"), or an alternative that consumes no
  // character (the JIT's start-of-match scan does not allow for it:
  // (?:b|)b*b does not match "b").
  bool no_start_optimize = false;
  // The pattern is a plain string of characters, with no operator at all;
  // `literal_text` then holds its bytes (UTF-8 in the UTF-8 reading).
  bool literal = false;
  std::string literal_text;
};

// `tokens` are those of one pattern read as `form`. Both results are meant
// to be compiled with PCRE2_CASELESS exactly when `icase` is set, with
// PCRE2_UTF exactly in the UTF-8 reading, and with PCRE2_ALT_BSUX off,
// PCRE2_NEWLINE_LF. With `whole_word` the first and the last token are
// the "\b" that wrap the pattern into a whole word; in the UTF-8 reading
// they become boundaries between characters that are letters, marks,
// decimal digits or connector punctuation in any script and those that are
// not. With `callouts` the body of every group repeated more than once
// starts with the callout (?C), which matches the empty string: the
// matcher's chance to stop a match that backtracks without end. Throws
// RegexError for a repeat count past what PCRE2 allows.
Translation translate_ecmascript(const std::vector<Token>& tokens, TextForm form,
                                 bool icase, bool whole_word,
                                 bool callouts = false);

}  // namespace torvane
