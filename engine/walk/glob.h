// Glob patterns in the syntax of .gitignore files, matched against paths
// whose names are joined by "/".
//
//   *        any run of characters but "/"
//   ?        any one character but "/"
//   [...]    one character of the set: ranges "a-z", classes "[:alpha:]",
//            negation by a leading "!" or "^"; never "/"; a "]" right after
//            the "[" (or its "!") is a member
//   \c       the character c itself
//   **       any run of characters, "/" included, when it stands between
//            slashes or at an end of the pattern ("**/x", "a/**/b", "a/**");
//            elsewhere it is "*". "**/" matches no directory too, so
//            "a/**/b" matches "a/b".
//
// Matching takes time in proportion to the pattern's length times the
// text's, whatever the pattern.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

class Glob {
 public:
  // A glob to compile() into.
  Glob() = default;

  // Compiles `pattern` into `glob`. For a pattern with an unclosed "[", an
  // unknown "[:class:]" or a trailing backslash returns false with `err`
  // set, and `glob` is left as it was.
  static bool compile(std::string_view pattern, Glob& glob, std::string& err);

  // Whether the glob matches the whole of `text`.
  bool matches(std::string_view text) const;

 private:
  enum class Op : uint8_t {
    kChar,       // `c`
    kAny,        // any character but "/"
    kSet,        // a character of sets_[set], never "/"
    kStar,       // any run without "/"
    kStarStar,   // any run
    kDirs,       // "**/": any run ending before a "/" op, or (skipping
                 // that op) nothing
  };
  struct Token {
    Op op;
    unsigned char c = 0;
    uint32_t set = 0;
  };
  struct Set {
    uint64_t bits[4] = {0, 0, 0, 0};
    bool has(unsigned char c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
  };
  // How matches() decides: whole-text comparison, a fixed prefix or suffix
  // around one "*", or the general scan.
  enum class Shape : uint8_t { kLiteral, kPrefix, kSuffix, kGeneral };

  bool scan(std::string_view text) const;

  std::vector<Token> tokens_;
  std::vector<Set> sets_;
  Shape shape_ = Shape::kGeneral;
  std::string literal_;  // for kLiteral, kPrefix and kSuffix
  // For kGeneral: the characters that the text must begin and end with.
  std::string head_;
  std::string tail_;
};

}  // namespace torvane
