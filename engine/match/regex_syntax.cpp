#include "engine/match/regex_syntax.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <locale>
#include <regex>
#include <string>

#include "sys/utf8.h"

namespace torvane {

void CharSet::add(uint32_t first, uint32_t last) {
  if (first > last) return;
  std::vector<Range> out;
  out.reserve(ranges_.size() + 1);
  size_t i = 0;
  while (i < ranges_.size() && ranges_[i].second + 1 < first) out.push_back(ranges_[i++]);
  // The ranges that overlap or touch the new one merge into it.
  while (i < ranges_.size() && ranges_[i].first <= last + 1) {
    first = std::min(first, ranges_[i].first);
    last = std::max(last, ranges_[i].second);
    ++i;
  }
  out.emplace_back(first, last);
  while (i < ranges_.size()) out.push_back(ranges_[i++]);
  ranges_ = std::move(out);
}

void CharSet::add(const CharSet& other) {
  for (const Range& r : other.ranges_) add(r.first, r.second);
}

void CharSet::remove(uint32_t first, uint32_t last) {
  std::vector<Range> out;
  for (const Range& r : ranges_) {
    if (r.second < first || r.first > last) {
      out.push_back(r);
      continue;
    }
    if (r.first < first) out.emplace_back(r.first, first - 1);
    if (r.second > last) out.emplace_back(last + 1, r.second);
  }
  ranges_ = std::move(out);
}

bool CharSet::contains(uint32_t c) const {
  for (const Range& r : ranges_)
    if (c >= r.first && c <= r.second) return true;
  return false;
}

CharSet CharSet::complement(uint32_t first, uint32_t last) const {
  CharSet out;
  out.add(first, last);
  for (const Range& r : ranges_) out.remove(r.first, r.second);
  return out;
}

namespace {

constexpr uint32_t kKelvin = 0x212a;
constexpr uint32_t kLongS = 0x17f;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character that a backslash followed by `d` stands for when `d` is
// one of 0 f n r t v; -1 for any other `d`.
int escaped_byte(char d) {
  switch (d) {
    case '0':
      return '\0';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    default:
      return -1;
  }
}

// The flags every std::regex here is made with. The first call also fills
// the lazy narrowing cache of the locale's ctype<char> facet, which every
// std::regex shares and writes while it scans a pattern: once every entry is
// there, patterns are checked on several threads at once (the window's scan
// worker beside its own thread) with no more than reads of it.
std::regex::flag_type grammar(bool icase) {
  static const bool narrowing_filled = [] {
    const auto& ctype = std::use_facet<std::ctype<char>>(std::locale());
    for (int c = 0; c < 256; ++c) ctype.narrow(static_cast<char>(c), '\0');
    return true;
  }();
  (void)narrowing_filled;
  auto flags = std::regex::ECMAScript;
  if (icase) flags |= std::regex::icase;
  return flags;
}

// The ASCII characters (or, with `bytes`, all 256 bytes) that `atom`, one
// bracket expression or class escape, matches, asked of std::regex itself
// so that every detail of its reading of classes, collating names and case
// folding carries over.
CharSet matched_by(const std::string& atom, bool icase, bool bytes) {
  const std::regex re{atom, grammar(icase)};
  CharSet set;
  std::string one(1, '\0');
  for (uint32_t b = 0; b < (bytes ? 256u : 128u); ++b) {
    one[0] = static_cast<char>(b);
    if (std::regex_match(one, re)) set.add(b, b);
  }
  return set;
}

// What std::regex says of a range whose ends are out of order.
std::string range_error() {
  try {
    const std::regex re("[b-a]");
  } catch (const std::regex_error& e) {
    return e.what();
  }
  return "invalid range";
}

std::string hex_escape(uint32_t c) {
  static const char kDigits[] = "0123456789abcdef";
  return std::string("\\x") + kDigits[(c >> 4) & 15] + kDigits[c & 15];
}

// ECMAScript's white space and line terminators past ASCII.
CharSet unicode_spaces() {
  CharSet s;
  for (uint32_t c : {0xa0u, 0x1680u, 0x2028u, 0x2029u, 0x202fu, 0x205fu,
                     0x3000u, 0xfeffu})
    s.add(c, c);
  s.add(0x2000, 0x200a);
  return s;
}

class Tokenizer {
 public:
  Tokenizer(std::string_view p, TextForm form, bool icase)
      : p_(p), utf8_(form == TextForm::kUtf8), icase_(icase) {}

  std::vector<Token> run() {
    while (i_ < p_.size()) step();
    return std::move(out_);
  }

 private:
  uint32_t top() const { return utf8_ ? kMaxCodePoint : 0xff; }

  // The character whose spelling starts at `at` (not a backslash); `at`
  // moves past it.
  uint32_t plain_char(size_t& at) const {
    if (utf8_) {
      const Utf8Char c = utf8_decode(p_, at);
      at += static_cast<size_t>(c.len);
      return c.cp;
    }
    return static_cast<unsigned char>(p_[at++]);
  }

  // \xHH or \uHHHH at `at` (the backslash); `at` moves past it. A \u pair
  // that spells a surrogate pair is one character in the UTF-8 reading.
  uint32_t hex_char(size_t& at) const {
    const size_t digits = p_[at + 1] == 'x' ? 2 : 4;
    uint32_t value = 0;
    for (size_t k = 0; k < digits; ++k)
      value = value * 16 + static_cast<uint32_t>(hex_value(p_[at + 2 + k]));
    at += 2 + digits;
    if (digits == 2) return value;
    if (!utf8_) return value & 0xffu;  // std::regex over bytes keeps the low byte
    if (value >= 0xd800 && value <= 0xdbff && p_.substr(at, 2) == "\\u" &&
        at + 6 <= p_.size()) {
      uint32_t low = 0;
      for (size_t k = 0; k < 4; ++k) {
        const int h = hex_value(p_[at + 2 + k]);
        if (h < 0) return value;
        low = low * 16 + static_cast<uint32_t>(h);
      }
      if (low >= 0xdc00 && low <= 0xdfff) {
        at += 6;
        return 0x10000 + ((value - 0xd800) << 10) + (low - 0xdc00);
      }
    }
    return value;
  }

  void push(Token t, size_t start) {
    t.text = p_.substr(start, i_ - start);
    out_.push_back(std::move(t));
  }

  void push_char(uint32_t c, size_t start) {
    Token t;
    t.kind = Token::Kind::kChar;
    t.value = c;
    push(std::move(t), start);
  }

  void step() {
    const size_t start = i_;
    const char c = p_[i_];
    Token t;
    switch (c) {
      case '\\':
        escape();
        return;
      case '.':
        ++i_;
        t.kind = Token::Kind::kClass;
        t.set.add(0, top());
        t.set.remove('\n', '\n');
        t.set.remove('\r', '\r');
        if (utf8_) {
          t.set.remove(0x2028, 0x2029);
          t.set.remove(0xd800, 0xdfff);
          t.negated = true;
        }
        push(std::move(t), start);
        return;
      case '|':
        ++i_;
        t.kind = Token::Kind::kBar;
        push(std::move(t), start);
        return;
      case '^':
      case '$':
        ++i_;
        t.kind = Token::Kind::kAssertion;
        t.value = static_cast<unsigned char>(c);
        push(std::move(t), start);
        return;
      case '(': {
        const std::string_view rest = p_.substr(i_, 3);
        t.kind = Token::Kind::kOpen;
        if (rest == "(?=") {
          t.group = Token::Group::kLookahead;
        } else if (rest == "(?!") {
          t.group = Token::Group::kNegativeLookahead;
        } else if (rest == "(?:") {
          t.group = Token::Group::kNonCapture;
        }
        i_ += t.group == Token::Group::kCapture ? 1 : 3;
        push(std::move(t), start);
        return;
      }
      case ')':
        ++i_;
        t.kind = Token::Kind::kClose;
        push(std::move(t), start);
        return;
      case '[':
        bracket();
        return;
      case '*':
      case '+':
      case '?':
      case '{':
        quantifier();
        return;
      default:
        push_char(plain_char(i_), start);
        return;
    }
  }

  // `*`, `+`, `?` or `{n}`, `{n,}`, `{n,m}`, each optionally followed by
  // `?` (non-greedy).
  void quantifier() {
    const size_t start = i_;
    Token t;
    t.kind = Token::Kind::kQuantifier;
    const char c = p_[i_++];
    t.min = c == '+' ? 1 : 0;
    t.max = c == '?' ? 1 : Token::kUnbounded;
    if (c == '{') {
      auto number = [&] {
        uint32_t n = 0;
        while (i_ < p_.size() && std::isdigit(static_cast<unsigned char>(p_[i_]))) {
          const uint32_t d = static_cast<uint32_t>(p_[i_++] - '0');
          n = n > (Token::kUnbounded - 1 - d) / 10 ? Token::kUnbounded - 1
                                                    : n * 10 + d;
        }
        return n;
      };
      t.min = number();
      t.max = t.min;
      if (i_ < p_.size() && p_[i_] == ',') {
        ++i_;
        t.max = i_ < p_.size() && p_[i_] == '}' ? Token::kUnbounded : number();
      }
      ++i_;  // the closing brace
    }
    if (i_ < p_.size() && p_[i_] == '?') {
      t.lazy = true;
      ++i_;
    }
    push(std::move(t), start);
  }

  void escape() {
    const size_t start = i_;
    if (i_ + 1 >= p_.size()) {  // std::regex refuses it; a backslash then
      ++i_;
      push_char('\\', start);
      return;
    }
    const char d = p_[i_ + 1];
    if (const int c = escaped_byte(d); c >= 0) {
      i_ += 2;
      push_char(static_cast<uint32_t>(c), start);
      return;
    }
    switch (d) {
      case 'b':
      case 'B': {
        i_ += 2;
        Token t;
        t.kind = Token::Kind::kAssertion;
        t.value = static_cast<unsigned char>(d);
        push(std::move(t), start);
        return;
      }
      case 'd':
      case 'D':
      case 's':
      case 'S':
      case 'w':
      case 'W': {
        i_ += 2;
        Token t = class_token({Member{Member::kClassEscape, 0, 0, d, {}}}, false,
                              std::string(p_.substr(start, 2)));
        push(std::move(t), start);
        return;
      }
      case 'c': {
        // \cX is the control character X % 32 for an ASCII letter X; any
        // other character after \c stands for itself.
        i_ += 2;
        const unsigned char x = i_ < p_.size() ? static_cast<unsigned char>(p_[i_]) : 'c';
        if (i_ == p_.size()) {
          push_char('c', start);
        } else if (std::isalpha(x)) {
          ++i_;
          push_char(x % 32u, start);
        } else {
          push_char(plain_char(i_), start);
        }
        return;
      }
      case 'x':
      case 'u':
        push_char(hex_char(i_), start);
        return;
      default:
        break;
    }
    if (d >= '1' && d <= '9') {
      size_t end = i_ + 1;
      uint64_t n = 0;
      while (end < p_.size() && std::isdigit(static_cast<unsigned char>(p_[end]))) {
        n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(p_[end] - '0'),
                               uint64_t{1} << 40);
        ++end;
      }
      i_ = end;
      Token t;
      t.kind = Token::Kind::kBackref;
      t.value = n > UINT32_MAX ? 0 : static_cast<uint32_t>(n);
      push(std::move(t), start);
      return;
    }
    ++i_;
    push_char(plain_char(i_), start);
  }

  // One member of a bracket expression.
  struct Member {
    enum Kind { kChar, kRange, kClassEscape, kVerbatim } kind;
    uint32_t lo = 0, hi = 0;  // kChar: lo; kRange: both ends
    char escape = 0;          // kClassEscape: the letter
    // How std::regex is to read the member for its ASCII part; for a
    // range that runs past ASCII, the spelling of its first end.
    std::string spelling;
  };

  // The member that starts at `j`, moving `j` past it; `close` is the
  // offset of the bracket's closing `]`.
  Member member_at(size_t& j) const {
    const size_t start = j;
    if (p_[j] == '[' && j + 1 < p_.size() &&
        (p_[j + 1] == ':' || p_[j + 1] == '.' || p_[j + 1] == '=')) {
      const char kind = p_[j + 1];
      j += 2;
      while (j + 1 < p_.size() && !(p_[j] == kind && p_[j + 1] == ']')) ++j;
      j += 2;
      return {Member::kVerbatim, 0, 0, 0, std::string(p_.substr(start, j - start))};
    }
    if (p_[j] != '\\') {
      const uint32_t c = plain_char(j);
      // Spelt so that no member left out before it makes it an operator.
      if (c == '^' || c == '-') return {Member::kChar, c, c, 0, hex_escape(c)};
      return {Member::kChar, c, c, 0, std::string(p_.substr(start, j - start))};
    }
    const char d = p_[j + 1];
    uint32_t c = 0;
    if (d == 'd' || d == 'D' || d == 's' || d == 'S' || d == 'w' || d == 'W') {
      j += 2;
      return {Member::kClassEscape, 0, 0, d, std::string(p_.substr(start, 2))};
    }
    if (d == 'b') {
      j += 2;
      c = '\b';
    } else if (const int e = escaped_byte(d); e >= 0) {
      j += 2;
      c = static_cast<uint32_t>(e);
    } else if (d == 'c') {
      j += 2;
      const unsigned char x = static_cast<unsigned char>(p_[j]);
      if (std::isalpha(x)) {
        ++j;
        // std::regex reads \cX as the letter: the control character is
        // spelt for it.
        return {Member::kChar, x % 32u, x % 32u, 0, hex_escape(x % 32u)};
      }
      c = plain_char(j);
    } else if (d == 'x' || d == 'u') {
      c = hex_char(j);
      if (c > 0x7f) return {Member::kChar, c, c, 0, {}};
      return {Member::kChar, c, c, 0, hex_escape(c)};
    } else {
      ++j;
      c = plain_char(j);
    }
    return {Member::kChar, c, c, 0, std::string(p_.substr(start, j - start))};
  }

  void bracket() {
    const size_t start = i_;
    size_t j = i_ + 1;
    const bool negated = j < p_.size() && p_[j] == '^';
    if (negated) ++j;
    std::vector<Member> members;
    // An unclosed bracket never reaches here: std::regex refuses it.
    while (j < p_.size() && p_[j] != ']') {
      Member m = member_at(j);
      if (m.kind == Member::kChar && j + 1 < p_.size() && p_[j] == '-' &&
          p_[j + 1] != ']') {
        ++j;
        const Member hi = member_at(j);
        if (hi.kind == Member::kChar) {
          if (hi.lo < m.lo) {
            if (utf8_) throw RegexError(range_error());
            // Only an end spelt \uHHHH comes out of order in bytes, where
            // it stands for its low byte: the range holds nothing.
            continue;
          }
          m.kind = Member::kRange;
          m.hi = hi.lo;
          if (!hi.spelling.empty() && hi.lo <= 0x7f) {
            m.spelling += "-" + hi.spelling;
          } else if (m.lo <= 0x7f) {
            m.spelling = (m.spelling.empty() ? hex_escape(m.lo) : m.spelling) + "-\\x7f";
          }
        } else {
          // A range to a collating element: std::regex alone reads it.
          m.kind = Member::kVerbatim;
          m.spelling += "-" + hi.spelling;
        }
      }
      members.push_back(std::move(m));
    }
    i_ = j + 1;
    Token t = class_token(members, negated, {});
    push(std::move(t), start);
  }

  // The class of `members`, complemented when `negated`. `whole` is the
  // class's spelling for std::regex when it is a class escape.
  Token class_token(const std::vector<Member>& members, bool negated,
                    std::string whole) const {
    const uint32_t past_ascii = top();
    CharSet high;  // the members past ASCII
    std::string ascii = negated ? "[^" : "[";
    for (const Member& m : members) {
      switch (m.kind) {
        case Member::kChar:
        case Member::kRange:
          if (m.lo <= 0x7f && !m.spelling.empty()) ascii += m.spelling;
          if (m.hi > 0x7f) high.add(std::max<uint32_t>(m.lo, 0x80), m.hi);
          break;
        case Member::kClassEscape:
          ascii += m.spelling;
          if (m.escape == 'S' || m.escape == 'W' || m.escape == 'D') {
            CharSet all;
            all.add(0x80, past_ascii);
            if (m.escape == 'S' && utf8_) all = unicode_spaces().complement(0x80, past_ascii);
            high.add(all);
          } else if (m.escape == 's' && utf8_) {
            high.add(unicode_spaces());
          }
          break;
        case Member::kVerbatim:
          if (all_ascii_text(m.spelling)) ascii += m.spelling;
          break;
      }
    }
    ascii += "]";
    if (negated) high = high.complement(0x80, past_ascii);
    Token t;
    t.kind = Token::Kind::kClass;
    t.negated = negated;
    t.set = matched_by(whole.empty() ? ascii : whole, icase_, false);
    if (utf8_) {
      high.remove(0xd800, 0xdfff);
      if (icase_) {
        // Unicode folds these two into ASCII letters: a class holds them
        // exactly when it holds the letter.
        for (const auto& [letter, other] : {std::pair<uint32_t, uint32_t>{'k', kKelvin},
                                            {'s', kLongS}}) {
          if (t.set.contains(letter))
            high.add(other, other);
          else
            high.remove(other, other);
        }
      }
    }
    t.set.add(high);
    return t;
  }

  static bool all_ascii_text(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  }

  std::string_view p_;
  bool utf8_;
  bool icase_;
  size_t i_ = 0;
  std::vector<Token> out_;
};

}  // namespace

void check_syntax(std::string_view pattern, bool icase) {
  if (text_kind(pattern) == TextKind::kOther)
    throw RegexError(
        "the pattern is not valid UTF-8 (write a byte that is no part of a "
        "character as \\xHH)");
  // Each character past ASCII, written or escaped, stands for itself
  // wherever it is, so a stand-in of one byte lets std::regex check the
  // grammar around it (over bytes it would misread the escapes). The
  // largest ASCII character keeps a range from ASCII to it in order, and
  // one from it to ASCII out of order, as they are; the tokenizer checks
  // the order of the others.
  std::string checked;
  checked.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size();) {
    const auto c = static_cast<unsigned char>(pattern[i]);
    if (c >= 0x80) {
      i += static_cast<size_t>(utf8_decode(pattern, i).len);
      checked += '\x7f';
      continue;
    }
    if (c == '\\' && i + 1 < pattern.size() &&
        (pattern[i + 1] == 'x' || pattern[i + 1] == 'u')) {
      const size_t digits = pattern[i + 1] == 'x' ? 2 : 4;
      uint32_t value = 0;
      size_t k = 0;
      for (; k < digits && i + 2 + k < pattern.size(); ++k) {
        const int h = hex_value(pattern[i + 2 + k]);
        if (h < 0) break;
        value = value * 16 + static_cast<uint32_t>(h);
      }
      if (k == digits && value > 0x7f) {
        checked += "\\x7f";
        i += 2 + digits;
        continue;
      }
    }
    checked += pattern[i++];
    if (c == '\\' && i < pattern.size() &&
        static_cast<unsigned char>(pattern[i]) < 0x80)
      checked += pattern[i++];
  }
  try {
    const std::regex re(checked, grammar(icase));
  } catch (const std::regex_error& e) {
    throw RegexError(e.what());
  }
}

std::vector<Token> tokenize(std::string_view pattern, TextForm form, bool icase) {
  return Tokenizer(pattern, form, icase).run();
}

}  // namespace torvane
