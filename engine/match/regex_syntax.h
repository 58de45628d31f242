// The matcher's one reading of an ECMAScript pattern: the grammar check and
// the token list that both the translation to PCRE2 (regex_translate) and
// the search for required literals (required_literals) work from. Internal
// to the matcher.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/match/regex.h"

namespace torvane {

// A set of characters (bytes, or code points) as sorted, disjoint and
// non-adjacent ranges of first and last member.
class CharSet {
 public:
  using Range = std::pair<uint32_t, uint32_t>;

  void add(uint32_t first, uint32_t last);
  void add(const CharSet& other);
  void remove(uint32_t first, uint32_t last);
  bool contains(uint32_t c) const;
  bool empty() const { return ranges_.empty(); }
  // The members of [first, last] that are not in this set.
  CharSet complement(uint32_t first, uint32_t last) const;
  const std::vector<Range>& ranges() const { return ranges_; }

 private:
  std::vector<Range> ranges_;
};

struct Token {
  static constexpr uint32_t kUnbounded = UINT32_MAX;

  enum class Kind {
    kChar,        // one character: `value`
    kClass,       // ".", a class escape or a bracket expression: `set`
    kAssertion,   // `value` is one of '^' '$' 'b' 'B'
    kOpen,        // "(", "(?:", "(?=" or "(?!": `group`
    kClose,       // ")"
    kBar,         // "|"
    kQuantifier,  // `min`, `max` (kUnbounded for none), `lazy`
    kBackref,     // "\N": `value` is N, or 0 when N is too big for it
  };
  enum class Group { kCapture, kNonCapture, kLookahead, kNegativeLookahead };

  Kind kind = Kind::kChar;
  std::string_view text;  // the token's spelling in the pattern
  // A character is a byte in the bytes reading and a code point in the
  // UTF-8 one, where a lone surrogate (from \uHHHH) stands for nothing a
  // subject can hold.
  uint32_t value = 0;
  Group group = Group::kCapture;
  uint32_t min = 0;
  uint32_t max = 0;
  bool lazy = false;
  // Every character the class matches, case variants included as
  // std::regex adds them for ASCII letters; in the UTF-8 reading never a
  // surrogate. `negated` marks a class written as a complement ("[^...]",
  // "."), which a case-insensitive matcher must take as one.
  CharSet set;
  bool negated = false;
};

// The largest code point of the UTF-8 reading.
constexpr uint32_t kMaxCodePoint = 0x10ffff;

// Checks `pattern` against the ECMAScript grammar as std::regex reads it
// (with its case-insensitive flag when `icase`), each character past ASCII
// taken as one plain character. Throws RegexError with the library's
// description; a pattern that is not UTF-8 gets a message of its own.
void check_syntax(std::string_view pattern, bool icase);

// The tokens of `pattern`, which check_syntax has accepted, read as
// `form`: in the bytes reading every byte is a character and \uHHHH its
// low byte (as std::regex reads it over bytes); in the UTF-8 reading each
// sequence is one character, \uHHHH is that code point and a surrogate pair
// of them one character. Throws RegexError for a range whose ends are out
// of order in that reading.
std::vector<Token> tokenize(std::string_view pattern, TextForm form, bool icase);

}  // namespace torvane
