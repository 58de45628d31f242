// Translation of an ECMAScript pattern (as std::regex::ECMAScript reads it
// over bytes) into a PCRE2 pattern with the same meaning. Internal to
// the matcher: engine/regex.cpp and engine/required_literals.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
  // `literal_text` then holds its bytes, escapes resolved.
  bool literal = false;
  std::string literal_text;
};

// The value of the hexadecimal digit `c` (either case), or -1 when it is
// not one.
int hex_value(char c);

// The byte that a backslash followed by `d` stands for when `d` is one of
// 0 f n r t v; -1 for any other `d`.
int escaped_byte(char d);

// The offset just past the `]` that closes the bracket expression whose `[`
// is at `open` in `pattern`, read the way std::regex scans it (past the end
// of `pattern` when it is not closed).
size_t bracket_end(std::string_view pattern, size_t open);

// std::regex reads \cX as the letter X; ECMAScript makes it the control
// character X % 32. Returns `pattern` with each \cX (X an ASCII letter)
// spelt \xHH, which both read the ECMAScript way.
std::string control_escapes_as_hex(std::string_view pattern);

// `pattern` must already have been accepted by std::regex with the same
// flags; the translation does not diagnose errors. Both results are meant
// to be compiled with PCRE2_CASELESS exactly when `icase` is set, and with
// PCRE2_ALT_BSUX off, PCRE2_NEWLINE_LF.
Translation translate_ecmascript(std::string_view pattern, bool icase);

}  // namespace torvane
