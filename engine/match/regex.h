// The engine's compiled expression: ECMAScript grammar and meaning (as the
// C++ standard library's std::regex::ECMAScript gives them over bytes, and
// over the characters of UTF-8 text), run by a faster matcher. No other
// file sees the matcher's own API.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// Thrown by Regex::compile for a pattern the grammar rejects. what() is the
// grammar library's description; callers print "bad regex: " + what().
class RegexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Byte offsets of one match in the subject that was searched. Group 0 is the
// whole match; a group that did not take part has start == kUnset.
struct Match {
  static constexpr size_t kUnset = static_cast<size_t>(-1);
  struct Span {
    size_t start = kUnset;
    size_t end = kUnset;
  };
  std::vector<Span> groups;

  size_t start() const { return groups[0].start; }
  size_t end() const { return groups[0].end; }
  // Number of groups in the pattern plus one; groups past it do not exist.
  size_t size() const { return groups.size(); }
  bool matched(size_t i) const {
    return i < groups.size() && groups[i].start != kUnset;
  }
  std::string_view str(std::string_view subject, size_t i) const {
    if (!matched(i)) return {};
    return subject.substr(groups[i].start, groups[i].end - groups[i].start);
  }
};

// How the matcher reads a subject's bytes.
enum class TextForm {
  // One byte is one character; \xHH is that byte. For text that is not
  // UTF-8 (Latin-1, Windows-1252, arbitrary bytes).
  kBytes,
  // One code point is one character: ".", classes and repeats take whole
  // characters and no match starts or ends inside one; \xHH and \uHHHH
  // are code points, and case folding is Unicode's simple folding. \w,
  // \d and \b stay ASCII; \s is ECMAScript's white space. For valid
  // UTF-8 only.
  kUtf8,
};

enum class MatchStatus {
  kMatch,
  kNoMatch,
  kLimit,  // the matcher gave up on a resource limit; neither yes nor no
};

// Immutable once compiled; copies share the compiled code, and one Regex may
// be used from several threads at once.
class Regex {
 public:
  // Compiles `pattern`, which must be UTF-8, with the ECMAScript grammar;
  // `icase` adds only the case-insensitive flag. With `whole_word` the
  // pattern is wrapped in "\b(?:" ... ")\b", where in the UTF-8 form a
  // letter, mark or digit of any script counts as a word character. Throws
  // RegexError.
  static Regex compile(std::string_view pattern, bool icase,
                       bool whole_word = false);

  // This expression in the form that suits `text`: kUtf8 for valid UTF-8,
  // kBytes for anything else, and kBytes wherever the two cannot differ:
  // on ASCII text, and for a pattern that reaches nothing past ASCII, whose
  // `text` then is not looked at.
  // It is to be used on `text` and on pieces of it cut at line feeds only.
  // A Regex straight from compile() chooses per subject.
  Regex for_text(std::string_view text) const;

  // This expression in `form`; in kUtf8 every subject must be valid UTF-8.
  Regex in_form(TextForm form) const;

  // This expression, and every one made from it by for_text and in_form,
  // watching `cancel`: once the flag is set, a search gives up with
  // kLimit within a few microseconds of matching, also in the middle of a
  // match that backtracks through one long line. Null watches nothing.
  // The flag must outlive the searches.
  Regex with_cancel(const std::atomic<bool>* cancel) const;

  // This expression, and every one made from it, giving up with kLimit
  // after a tenth of the usual steps of one search (a few milliseconds):
  // for a search done while the user waits.
  Regex bounded() const;

  // The offset just past the character that starts at `pos` (< size) of
  // `subject`.
  size_t next_char(std::string_view subject, size_t pos) const;

  // Line form. Finds the first match that starts at or after `pos` in
  // `subject`, one line without its line feed. "^" and "$" match only at the
  // ends of `subject`; text before `pos` is context (for \b and the like).
  MatchStatus search(std::string_view subject, size_t pos, Match* m) const;

  // Buffer form. Finds the first match that starts at or after `pos` in
  // `buf`, a run of lines separated by line feeds, as if each line had been
  // searched on its own in the line form: no match or look-ahead reaches
  // over a line feed, and "^" and "$" match at line starts and line ends.
  // Carriage returns are ordinary characters of their lines. A match that
  // starts at the very end of a `buf` that ends with a line feed belongs to
  // no line, and is not reported.
  MatchStatus search_lines(std::string_view buf, size_t pos, Match* m) const;

  // Number of capture groups in the pattern.
  size_t group_count() const;

  struct Impl;

 private:
  // What a search watches besides its subject.
  struct Watch {
    const std::atomic<bool>* cancel = nullptr;
    bool bounded = false;
  };

  Regex(std::shared_ptr<const Impl> impl, std::optional<TextForm> form,
        Watch watch);
  TextForm form_of(std::string_view subject) const;

  std::shared_ptr<const Impl> impl_;
  std::optional<TextForm> form_;  // unset: chosen per subject
  Watch watch_;
};

}  // namespace torvane
