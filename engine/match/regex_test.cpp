#include "engine/match/regex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace torvane {
namespace {

using namespace std::string_literals;

// std::regex reads \cX as the letter X; ECMAScript makes it the control
// character X % 32. Returns `pattern` with each \cX (X an ASCII letter)
// spelt \xHH, which both read the ECMAScript way.
std::string control_escapes_as_hex(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == 'c' &&
        std::isalpha(static_cast<unsigned char>(text[i + 2]))) {
      out += "\\x";
      const unsigned v = static_cast<unsigned char>(text[i + 2]) % 32;
      out += "0123456789abcdef"[v / 16];
      out += "0123456789abcdef"[v % 16];
      i += 2;
      continue;
    }
    out += text[i];
    if (text[i] == '\\' && i + 1 < text.size()) out += text[++i];
  }
  return out;
}

// What std::regex finds: regex_search with default flags, or with
// match_prev_avail when the search starts inside the subject. Offsets are
// those of the whole subject.
struct Expected {
  bool found = false;
  std::vector<Match::Span> groups;
};

Expected std_search(const std::string& pattern, bool icase,
                    const std::string& subject, size_t pos) {
  auto flags = std::regex::ECMAScript;
  if (icase) flags |= std::regex::icase;
  const std::regex re(pattern, flags);
  std::smatch m;
  const auto mflags = pos > 0 ? std::regex_constants::match_prev_avail
                              : std::regex_constants::match_default;
  Expected e;
  e.found = std::regex_search(subject.begin() + pos, subject.end(), m, re,
                              mflags);
  if (!e.found) return e;
  for (size_t g = 0; g < m.size(); ++g) {
    if (!m[g].matched) {
      e.groups.push_back({});
      continue;
    }
    const size_t start = m[g].first - subject.begin();
    e.groups.push_back({start, start + m[g].length()});
  }
  return e;
}

std::string printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

std::string describe(const std::vector<Match::Span>& groups) {
  std::string out;
  for (const auto& g : groups) {
    if (g.start == Match::kUnset)
      out += "unset ";
    else
      out += "(" + std::to_string(g.start) + "," + std::to_string(g.end) + ") ";
  }
  return out;
}

// std::regex runs a look-ahead as a new search that begins where the
// look-ahead stands, so inside it "^" matches there and \b and \B take
// that spot for the start of the subject; and the groups a look-ahead
// captured stay set when the match backtracks past it. The engine keeps
// ECMAScript's meaning; patterns with such an assertion or a capturing
// group in a look-ahead have no reference here (see MendedFaults).
bool lookahead_departs(const std::string& pattern) {
  std::vector<bool> lookahead;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    const bool inside = !lookahead.empty() && lookahead.back();
    if (c == '\\') {
      if (inside && i + 1 < pattern.size() &&
          (pattern[i + 1] == 'b' || pattern[i + 1] == 'B'))
        return true;
      ++i;
    } else if (c == '[') {
      for (++i; i < pattern.size() && pattern[i] != ']'; ++i)
        if (pattern[i] == '\\') ++i;
    } else if (c == '(') {
      const bool opens = pattern.compare(i, 3, "(?=") == 0 ||
                         pattern.compare(i, 3, "(?!") == 0;
      if (inside && pattern.compare(i, 2, "(?") != 0) return true;
      lookahead.push_back(inside || opens);
    } else if (c == ')' && !lookahead.empty()) {
      lookahead.pop_back();
    } else if (c == '^' && inside) {
      return true;
    }
  }
  return false;
}

constexpr char kLimitText[] = "limit";

// Empty when the engine agrees with std::regex; otherwise what differs.
std::string compare(const std::string& pattern, bool icase,
                    const std::string& subject, size_t pos) {
  const Regex re = Regex::compile(pattern, icase);
  Match m;
  const MatchStatus st = re.search(subject, pos, &m);
  const std::string where = "/" + printable(pattern) + "/" +
                            (icase ? "i" : "") + " on \"" + printable(subject) +
                            "\" from " + std::to_string(pos) + ": ";
  // Exponential backtracking: std::regex would take about for ever.
  if (st == MatchStatus::kLimit) return where + kLimitText;
  const Expected want = std_search(control_escapes_as_hex(pattern), icase, subject, pos);
  if (!want.found && st == MatchStatus::kNoMatch) return "";
  if (!want.found) return where + "std none, ours " + describe(m.groups);
  if (st == MatchStatus::kNoMatch) return where + "ours none, std " + describe(want.groups);
  if (describe(want.groups) != describe(m.groups))
    return where + "std " + describe(want.groups) + "ours " + describe(m.groups);
  return "";
}

struct Case {
  std::string pattern;
  std::string subject;
  bool icase = false;
  size_t pos = 0;
};

// One or more cases for every construct of the grammar.
const std::vector<Case>& construct_cases() {
  static const std::vector<Case> cases = {
      // Literals, the dot, line terminators.
      {"abc", "xxabcx"},
      {"a.c", "a\rc a\nc abc"},
      {".", "\r\n\x85"},
      {"a.b", "a\x01" "b"},
      // Anchors.
      {"^x", "ax"},
      {"^x", "xa"},
      {"x$", "x\n"},
      {"x$", "ax"},
      {"^$", ""},
      {"^", "abc", false, 1},
      {"$", "abc", false, 3},
      // Word boundaries ([A-Za-z0-9_]).
      {"\\bfoo\\b", "a foo_ foo."},
      {"\\Bo", "o boo"},
      {"\\b", "  x"},
      {"\\bb", "ab", false, 1},
      {"\\bb", " b", false, 1},
      {"\\b\\xe9", " \xe9"},
      // Class escapes.
      {"\\d+", "ab123c"},
      {"\\D+", "12ab3"},
      {"\\s+", "a \t\v\f\rb"},
      {"\\S+", " \x85\xa0 "},
      {"\\w+", "-_aZ9\xe9"},
      {"\\W+", "ab-+\xe9"},
      // Character escapes.
      {"\\v", "a\x0b"},
      {"\\f\\t\\r", "\f\t\r"},
      {"\\n", "a\nb"},
      {"\\0", "x\0"s},
      {"\\01", "x\0" "1"s},
      {"\\00", "\0\0" "0"s},
      {"\\x41\\x7e", "A~"},
      {"\\u0041", "A"},
      {"\\cJ", "\n"},
      {"\\ca", "\x01"},
      {"[\\cI]", "a\t"},
      {"\\c1", "c1"},
      {"\\/\\-\\.\\*\\\\", "/-.*\\"},
      // Letters that are escapes elsewhere are plain here.
      {"\\A\\z\\Q\\E\\e\\h\\N\\K\\G\\R\\X\\p\\C", "AzQEehNKGRXpC"},
      {"\\a\\g\\k\\o\\y\\Z\\U\\L\\l\\i\\j\\m\\q\\H\\V\\P", "agkoyZULlijmqHVP"},
      {"\\Q.\\E", "Q.E"},
      // Brackets.
      {"[abc]+", "xxcabz"},
      {"[^abc]+", "abxyc"},
      {"[a-c]+", "dabce"},
      {"[]", "abc"},
      {"[^]", "\n"},
      {"[]a]", "]a]"},
      {"[\\]]", "]"},
      {"[\\^]", "^"},
      {"[a-]+", "-a"},
      {"[-a]+", "-a"},
      {"[\\b]", "a\bb"},
      {"[\\w]+", "-a_1"},
      {"[\\d.]+", "x1.2"},
      {"[\\s]", "a\nb"},
      {"[^\\s]", " \na"},
      {"[\\D]", "12a"},
      {"[\\x41-\\x43]+", "ABCD"},
      {"[\\ca]", "a"},
      {"[[:alpha:]]+", "12abC3"},
      {"[[:digit:][:upper:]]+", "aB1c"},
      {"[[:space:]]", "a\vb"},
      {"[[:punct:]]", "ab!"},
      {"[[:xdigit:]]+", "xfF0g"},
      {"[[:w:]]+", "-a_"},
      {"[[=a=]]", "ba"},
      {"[[.a.]]", "ba"},
      {"[[.space.]]", "a b"},
      {"[[.hyphen.]]", "a-b"},
      {"[\\x00-\\x1f]", "a\x05"},
      {"[\\x80-\\xff]", "a\xc3"},
      // Case-insensitive (ASCII only).
      {"abc", "xABC", true},
      {"[a-c]+", "ABC", true},
      {"[^a]", "Aa", true},
      {"[[:upper:]]", "a", true},
      {"[[:lower:]]", "A", true},
      {"\\xe9", "\xc9", true},
      {"(a)\\1", "aA", true},
      {"\\W", "a", true},
      // Groups, alternation, back-references.
      {"(a)(b)?(c)", "ac"},
      {"(?:ab)+", "ababa"},
      {"a|", "b"},
      {"|a", "a"},
      {"(|a)+b", "aab"},
      {"(a|(b))+", "ba"},
      {"(?:(a)|b)+", "ab"},
      {"(a)\\1", "aa"},
      {"(a)|\\1b", "b"},
      {"(a)?\\1b", "b"},
      {"()\\1", ""},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", "abcdefghijj"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", "abcdefghija0"},
      // Look-ahead.
      {"a(?=b)", "acab"},
      {"a(?!b)", "abac"},
      {"(?=(a))a", "a"},
      {"(?!(a))b", "b"},
      // A reference to a group that took part in the match, or in a
      // look-ahead that succeeded, matches its text again; one to a group
      // that did not take part, outside look-aheads, fails.
      {"(a)|\\1b", "b"},
      {"(a)?\\1b", "b"},
      {"(a)|\\1{2}", "x"},
      {"(?:(a)|b)\\1", "ba"},
      {"(?=(a))a\\1", "aa"},
      {"(?=(a))\\1a", "aa"},
      {"a(?!$)", "aa"},
      {"(?=_)b?_", "_"},
      {"(?=_)(?:a*?)+_", "x_"},
      {"x(?=a)a?a", "xa"},
      {"(?:b|)b*b", "b1"},
      {"(1|\\b)b*1", "1"},
      {"(|\\S1)\\.{0,}\\d", "b- A1_-"},
      {"(?:x|1|)[bc]*1", "1"},
      {"c|(1|)b*1", "1"},
      // Quantifiers, greedy and not, stacked.
      {"a{2,3}", "aaaa"},
      {"a{2}", "aaa"},
      {"a{2,}", "aaaaa"},
      {"a{2,3}?", "aaaa"},
      {"a*?b", "aab"},
      {"a+?", "aaa"},
      {"a??b", "ab"},
      {"a*+", "aaa"},
      {"a+*", "aaa"},
      {"a{2}*", "aaaaa"},
      {"a??", "a"},
      {"a**", "a"},
      {"a*??", "aa"},
      {"(ab)*+c", "ababc"},
      {"x{1}{2}", "xxx"},
      {"(a*)*", "b"},
      {"(a*)+", "b"},
      {"(a|b)*?c", "abc"},
      {"(a*)*b", "aab"},
      {"(?:a|b?)*c", "abc"},
      // Literal specials outside brackets.
      {"}", "}"},
      {"]", "]"},
      {"a}", "a}"},
      // Mid-subject starts keep the text before as context.
      {"b", "abab", false, 2},
      {"\\Bb", "ab", false, 1},
      {"(?=a)", "ba", false, 1},
  };
  return cases;
}

TEST(RegexParity, EveryConstructMatchesLikeStdRegex) {
  for (const Case& c : construct_cases())
    EXPECT_EQ(compare(c.pattern, c.icase, c.subject, c.pos), "");
}

// Random patterns built from the grammar's pieces, on random short subjects.
class PatternMaker {
 public:
  explicit PatternMaker(uint32_t seed) : rng_(seed) {}

  std::string pattern() {
    groups_ = 0;
    return alternation(0);
  }

  std::string subject() {
    static const char kAlphabet[] = "aabbAB_ 1-\r\t.";
    std::string s(pick(0, 8), ' ');
    for (char& c : s) c = kAlphabet[pick(0, sizeof kAlphabet - 2)];
    return s;
  }

  size_t pick(size_t lo, size_t hi) {
    return std::uniform_int_distribution<size_t>(lo, hi)(rng_);
  }

 private:
  std::string alternation(int depth) {
    std::string out = sequence(depth);
    while (pick(0, 5) == 0) out += "|" + sequence(depth);
    return out;
  }

  std::string sequence(int depth) {
    std::string out;
    const size_t n = pick(0, 3);
    for (size_t i = 0; i < n; ++i) out += term(depth);
    return out;
  }

  std::string term(int depth) {
    static const char* const kAssertions[] = {"^", "$", "\\b", "\\B"};
    if (pick(0, 7) == 0) return kAssertions[pick(0, 3)];
    std::string atom_text = atom(depth);
    static const char* const kQuantifiers[] = {
        "*", "+", "?", "{1,2}", "{2}", "{0,}", "*?", "+?", "??", "{1,3}?"};
    // Stacked quantifiers only on single atoms: on groups they make
    // std::regex backtrack exponentially even on these short subjects.
    size_t q = pick(0, 4) == 0 ? pick(1, atom_text[0] == '(' ? 1 : 2) : 0;
    while (q-- > 0) atom_text += kQuantifiers[pick(0, 9)];
    return atom_text;
  }

  std::string atom(int depth) {
    static const char* const kAtoms[] = {
        "a", "b", "A", "_", " ", "1", "-", ".", "\\.", "\\r", "\\t",
        "\\d", "\\D", "\\w", "\\W", "\\s", "\\S", "[ab]", "[^a]", "[a-c]",
        "[^\\s]", "[\\w-]", "[[:alpha:]]", "[[:upper:]b]", "[]", "[^]",
        "\\x41", "\\u0062", "\\cI"};
    const size_t kind = pick(0, 9);
    if (depth < 3 && kind == 0) return "(" + open_group() + alternation(depth + 1) + ")";
    if (kind == 1 && groups_ > 0) return "\\" + std::to_string(pick(1, groups_));
    return kAtoms[pick(0, sizeof kAtoms / sizeof kAtoms[0] - 1)];
  }

  std::string open_group() {
    switch (pick(0, 5)) {
      case 0:
        return "?:";
      case 1:
        return "?=";
      case 2:
        return "?!";
      default:
        ++groups_;
        return "";
    }
  }

  std::mt19937 rng_;
  size_t groups_ = 0;
};

TEST(RegexParity, RandomPatternsMatchLikeStdRegex) {
  PatternMaker maker(20261221);
  int compared = 0;
  int failures = 0;
  for (int i = 0; i < 800; ++i) {
    const std::string pattern = maker.pattern();
    const bool icase = maker.pick(0, 3) == 0;
    try {
      std::regex(pattern, icase ? std::regex::ECMAScript | std::regex::icase
                                : std::regex::ECMAScript);
    } catch (const std::regex_error&) {
      EXPECT_THROW(Regex::compile(pattern, icase), RegexError) << pattern;
      continue;
    }
    if (lookahead_departs(pattern)) continue;
    for (int k = 0; k < 6; ++k) {
      const std::string subject = maker.subject();
      const size_t pos = maker.pick(0, 3) == 0 ? maker.pick(0, subject.size()) : 0;
      const std::string diff = compare(pattern, icase, subject, pos);
      if (diff.ends_with(kLimitText)) continue;
      ++compared;
      if (!diff.empty() && ++failures <= 30) ADD_FAILURE() << diff;
    }
  }
  EXPECT_GT(compared, 1000);
  EXPECT_EQ(failures, 0);
}

// Plain strings take a path of their own (a search for their rarest byte);
// it must find what std::regex finds, with and without case.
TEST(RegexParity, PlainStringsMatchLikeStdRegex) {
  const std::vector<Case> cases = {
      {"aab", "aaab"},
      {"abc", "ab"},
      {"abc", "xxabc"},
      {"abc", "abcabc", false, 1},
      {"abc", "abc", false, 1},
      {"a-b", "A-B a-b", true},
      {"a-b", "xA-b", true},
      {"\\x41\\x2d", "a- A-"},
      {"\\x41\\x2d", "a- A-", true},
      {"\\xe9-", "\xc9- \xe9-", true},
      {"q", "aq"},
      {"-", "a-b-"},
      {"utf-8", "UTF-8 utf-8", true},
      {"x\\r", "x x\r"},
      {"\\n", "a\nb"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compare(c.pattern, c.icase, c.subject, c.pos), "");
  std::mt19937 rng(99);
  const char kBytes[] = "aAbB-_ \xe9\xc9.";
  auto random_text = [&](size_t max) {
    std::string t(std::uniform_int_distribution<size_t>(1, max)(rng), ' ');
    for (char& ch : t) ch = kBytes[rng() % (sizeof kBytes - 1)];
    return t;
  };
  for (int i = 0; i < 3000; ++i) {
    std::string needle;
    for (char ch : random_text(4)) {
      if (static_cast<unsigned char>(ch) >= 0x80) {
        // A pattern is UTF-8: other bytes are written as escapes.
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(ch));
        needle += buf;
        continue;
      }
      if (ch == '.') needle += '\\';
      needle += ch;
    }
    const std::string hay = random_text(12);
    const size_t pos = rng() % (hay.size() + 1);
    EXPECT_EQ(compare(needle, i % 2 == 0, hay, pos), "");
  }
}

// UTF-8 subjects with letters past ASCII, combining marks and astral
// characters, against ECMAScript's RegExp with the "u" flag (see
// regex_utf8_cases.js).
TEST(RegexParity, Utf8SubjectsMatchLikeEcmaScript) {
  constexpr size_t kUnset = Match::kUnset;
  const struct {
    const char* pattern;
    bool icase;
    const char* subject;
    bool found;
    std::vector<Match::Span> groups;
  } cases[] = {
#include "engine/match/regex_utf8_cases.inc"
  };
  int compared = 0;
  for (const auto& c : cases) {
    const Regex re = Regex::compile(c.pattern, c.icase);
    Match m;
    const MatchStatus st = re.search(c.subject, 0, &m);
    if (st == MatchStatus::kLimit) continue;
    ++compared;
    const std::string where = std::string("/") + c.pattern + "/" +
                              (c.icase ? "i" : "") + " on \"" + c.subject + "\": ";
    if (!c.found) {
      EXPECT_EQ(st, MatchStatus::kNoMatch) << where << describe(m.groups);
      continue;
    }
    ASSERT_EQ(st, MatchStatus::kMatch) << where;
    EXPECT_EQ(describe(m.groups), describe(c.groups)) << where;
  }
  EXPECT_GT(compared, 550);
}

// Both forms read a pattern alike on ASCII text, so an ASCII file may take
// either; and where a Regex takes the bytes form for UTF-8 text (a pattern
// that reaches nothing past ASCII), it finds what the UTF-8 form finds.
TEST(RegexParity, BothFormsAgreeWhereEitherMayServe) {
  PatternMaker maker(20261231);
  int compared = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string pattern = maker.pattern();
    const bool icase = maker.pick(0, 3) == 0;
    Regex re = Regex::compile("a", false);
    try {
      re = Regex::compile(pattern, icase);
    } catch (const RegexError&) {
      continue;
    }
    for (int k = 0; k < 4; ++k) {
      const std::string subject = maker.subject();
      Match a, b;
      const MatchStatus sa = re.in_form(TextForm::kBytes).search(subject, 0, &a);
      const MatchStatus sb = re.in_form(TextForm::kUtf8).search(subject, 0, &b);
      if (sa == MatchStatus::kLimit || sb == MatchStatus::kLimit) continue;
      ++compared;
      EXPECT_EQ(sa, sb) << pattern << " on " << subject;
      if (sa == MatchStatus::kMatch && sb == MatchStatus::kMatch) {
        EXPECT_EQ(describe(a.groups), describe(b.groups)) << pattern << " on " << subject;
      }
      static const char* const kPastAscii[] = {
          "\xc3\xa9", "\xc3\x89", "\xe2\x84\xaa", "\xc5\xbf", "\xc2\xa0", "\xf0\x9f\x98\x80"};
      const std::string utf8 = subject + kPastAscii[maker.pick(0, 5)] +
                               subject.substr(0, maker.pick(0, subject.size()));
      const MatchStatus sc = re.search(utf8, 0, &a);
      const MatchStatus sd = re.in_form(TextForm::kUtf8).search(utf8, 0, &b);
      if (sc == MatchStatus::kLimit || sd == MatchStatus::kLimit) continue;
      EXPECT_EQ(sc, sd) << pattern << " on " << printable(utf8);
      if (sc == MatchStatus::kMatch && sd == MatchStatus::kMatch) {
        EXPECT_EQ(describe(a.groups), describe(b.groups)) << pattern << " on " << printable(utf8);
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

// Where std::regex departs from ECMAScript, the engine keeps ECMAScript's
// meaning: \cX is a control character (std::regex: the letter X),
// \uHHHH is that code point (std::regex: its low byte), an
// assertion in a look-ahead sees the whole subject (std::regex: the text
// from the look-ahead on), groups captured in a look-ahead are unset again
// when the look-ahead fails or the match backtracks past it, and a
// reference to such a group then matches the empty string.
TEST(RegexParity, MendedFaults) {
  struct Mended {
    const char* pattern;
    std::string subject;
    size_t start;  // Match::kUnset: no match
    size_t end;
    bool group1 = false;  // whether group 1 took part
  } const cases[] = {
      {"(?!(a))|a", "a", 0, 1},
      {"(?=(a))ab|ac", "ac", 0, 2},
      {"(?=(a))a", "a", 0, 1, true},
      // A reference to a group that a look-ahead left unset matches the
      // empty string (std::regex: a failed look-ahead leaves its groups
      // set; one that succeeded keeps them when the match backtracks).
      {"(?!()a)x|\\1a", "a", 0, 1},
      {"(?=(a))x|\\1a", "a", 0, 1},
      {"(?!(a))\\1b", "b", 0, 1},
      {"(?!(a))\\1{2}b", "b", 0, 1},
      {"x|(?!(a))\\1*?b", "b", 0, 1},
      {"(?!(a)b)a\\1", "ab aa", 3, 4},
      {"\\cJ", "J\n", 1, 2},
      {"\\cj", "j\n", 1, 2},
      {"[\\cI]", "I\t", 1, 2},
      {"a(?=^b)", "ab", Match::kUnset, 0},
      {"a(?=\\bb)", "ab", Match::kUnset, 0},
      {"a(?=\\Bb)", "ab", 0, 1},
      {"a(?!\\b)", "a-", Match::kUnset, 0},
      {"-(?=\\b)", "-a", 0, 1},
      // \uHHHH is that code point; over bytes std::regex keeps its low byte.
      {"\\u0141", "A", Match::kUnset, 0},
      {"\\u0141", "\xc5\x81", 0, 2},
  };
  for (const Mended& c : cases) {
    Match m;
    const MatchStatus st = Regex::compile(c.pattern, false).search(c.subject, 0, &m);
    if (c.start == Match::kUnset) {
      EXPECT_EQ(st, MatchStatus::kNoMatch) << c.pattern;
      continue;
    }
    ASSERT_EQ(st, MatchStatus::kMatch) << c.pattern;
    EXPECT_EQ(m.start(), c.start) << c.pattern;
    EXPECT_EQ(m.end(), c.end) << c.pattern;
    EXPECT_EQ(m.matched(1), c.group1) << c.pattern;
  }
}

TEST(Regex, LongLinesAreSearchedWithoutCrashing) {
  const std::string run(100000, 'x');
  const std::string pairs = [] {
    std::string s;
    for (int i = 0; i < 50000; ++i) s += "ab";
    return s;
  }();
  struct Long {
    const char* pattern;
    std::string subject;
    MatchStatus status;
    size_t start, end;
  } const cases[] = {
      {".*foo", run + "foo", MatchStatus::kMatch, 0, run.size() + 3},
      {".*foo", run, MatchStatus::kNoMatch, 0, 0},
      {"(a|b)*c", pairs + "c", MatchStatus::kMatch, 0, pairs.size() + 1},
      {"^(a|b)*$", pairs, MatchStatus::kMatch, 0, pairs.size()},
      {"(?:x|y)+?z", run + "z", MatchStatus::kMatch, 0, run.size() + 1},
      // Exponential backtracking gives up instead of running for ever.
      {"^(\\w+\\s?)*$", std::string(5000, 'a') + "!", MatchStatus::kLimit, 0, 0},
      // Backtracking memory beyond the stack and heap budgets.
      {"^(a|b)*$", pairs + pairs + pairs + pairs + pairs, MatchStatus::kLimit, 0, 0},
  };
  // Watching a flag that stays clear changes nothing.
  const std::atomic<bool> clear{false};
  for (const Long& c : cases) {
    const Regex plain = Regex::compile(c.pattern, false);
    for (const Regex& re : {plain, plain.with_cancel(&clear)}) {
      Match m;
      EXPECT_EQ(re.search(c.subject, 0, &m), c.status) << c.pattern;
      if (c.status == MatchStatus::kMatch) {
        EXPECT_EQ(m.start(), c.start) << c.pattern;
        EXPECT_EQ(m.end(), c.end) << c.pattern;
      }
      EXPECT_EQ(re.search_lines(c.subject + "\n", 0, &m), c.status)
          << c.pattern;
    }
  }
}

// A search that backtracks through one long line stops once its cancel
// flag is set, in both forms and also after for_text; with the flag clear
// it runs to the match limit.
TEST(Regex, CancelStopsAMatchInsideOneLine) {
  std::string line;
  for (int i = 0; i < 200; ++i) line += "word" + std::to_string(i) + " ";
  line += "(x) =";
  const Regex slow = Regex::compile("(\\w+\\s?)+=", false);
  for (const bool set : {false, true}) {
    const std::atomic<bool> cancel{set};
    const Regex re = slow.with_cancel(&cancel).for_text(line);
    Match m;
    EXPECT_EQ(re.search(line, 0, &m), MatchStatus::kLimit) << set;
    EXPECT_EQ(re.search_lines(line + "\n", 0, &m), MatchStatus::kLimit) << set;
  }
}

TEST(Regex, BufferFormKeepsMatchesInsideLines) {
  struct Buf {
    const char* pattern;
    std::string buf;
    size_t pos;
    size_t start;  // Match::kUnset: no match
  } const cases[] = {
      {"^b", "a\nb", 0, 2},
      {"a$", "xa\nb", 0, 1},
      {"a$", "a\r\n", 0, Match::kUnset},
      {"\\s+b", "a\n b", 0, 2},
      {"a[^x]", "a\nb", 0, Match::kUnset},
      {"a\\W", "a\n-", 0, Match::kUnset},
      {"a\\n", "a\nb", 0, Match::kUnset},
      {"a(?!b)", "a\nb", 0, 0},
      {"$", "ab\n", 0, 2},
      {"^", "ab\n", 1, Match::kUnset},  // the piece after the last line feed
      {"", "\n", 1, Match::kUnset},
      {"^", "ab\nc", 1, 3},
  };
  for (const Buf& c : cases) {
    Match m;
    const MatchStatus st =
        Regex::compile(c.pattern, false).search_lines(c.buf, c.pos, &m);
    if (c.start == Match::kUnset) {
      EXPECT_EQ(st, MatchStatus::kNoMatch) << c.pattern;
    } else {
      ASSERT_EQ(st, MatchStatus::kMatch) << c.pattern;
      EXPECT_EQ(m.start(), c.start) << c.pattern;
    }
  }
}

TEST(Regex, BadPatternThrowsTheLibraryDescription) {
  for (const char* bad : {"(", "a[", "*", "a{2,1}", "\\1", "(?<=a)", "\\x4", "[\\B]"}) {
    std::string std_message;
    try {
      std::regex r(bad, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
      std_message = e.what();
    }
    try {
      Regex::compile(bad, false);
      ADD_FAILURE() << bad << " compiled";
    } catch (const RegexError& e) {
      EXPECT_EQ(std::string(e.what()), std_message) << bad;
    }
  }
}

// Refusals of the matcher's own: a pattern that is not UTF-8, a range out
// of order in code points (its bytes may be in order), and repeat counts
// past PCRE2's limit, which std::regex would take.
TEST(Regex, RefusesWhatItCannotReadOrRun) {
  const std::string kRange = [] {
    try {
      const std::regex re("[b-a]");
    } catch (const std::regex_error& e) {
      return std::string(e.what());
    }
    return std::string();
  }();
  const struct {
    std::string pattern;
    std::string message;
  } cases[] = {
      {"caf\xe9", "the pattern is not valid UTF-8 (write a byte that is no part of a character as \\xHH)"},
      {"a\xc3", "the pattern is not valid UTF-8 (write a byte that is no part of a character as \\xHH)"},
      {"[ü-é]", kRange},
      {"[é-z]", kRange},
      {"[\\u00e9-\\x41]", kRange},
      {"a{65536}", "number too big in {} quantifier: the largest this matcher takes is 65535"},
      {"a{65536,}", "number too big in {} quantifier: the largest this matcher takes is 65535"},
  };
  for (const auto& c : cases) {
    try {
      Regex::compile(c.pattern, false);
      ADD_FAILURE() << c.pattern << " compiled";
    } catch (const RegexError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.pattern;
    }
  }
  for (const char* good : {"[z-é]", "[!-é]", "[\\x41-\\u0436]", "a{65535}", "a{65535,}"})
    EXPECT_NO_THROW(Regex::compile(good, false)) << good;
}

TEST(Regex, GroupCountAndUnsetGroups) {
  const Regex re = Regex::compile("(\\w+)=(\\d+)?(?:x)", false);
  EXPECT_EQ(re.group_count(), 2u);
  Match m;
  ASSERT_EQ(re.search("k: key=x", 0, &m), MatchStatus::kMatch);
  EXPECT_EQ(m.size(), 3u);
  EXPECT_EQ(m.str("k: key=x", 1), "key");
  EXPECT_FALSE(m.matched(2));
  EXPECT_FALSE(m.matched(3));
}

}  // namespace
}  // namespace torvane
