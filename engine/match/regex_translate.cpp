#include "engine/match/regex_translate.h"

#include <bitset>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <regex>
#include <vector>

namespace torvane {

namespace {

using ByteSet = std::bitset<256>;

// The bytes that one single-character atom (a bracket expression or a class
// escape) matches, asked of std::regex itself so that every detail of its
// reading of classes, ranges, collating names and case folding carries over.
ByteSet bytes_matched_by(std::string_view atom, bool icase) {
  auto flags = std::regex::ECMAScript;
  if (icase) flags |= std::regex::icase;
  const std::regex re{std::string(atom), flags};
  ByteSet set;
  std::string one(1, '\0');
  for (int b = 0; b < 256; ++b) {
    one[0] = static_cast<char>(b);
    if (std::regex_match(one, re)) set.set(b);
  }
  return set;
}

std::string hex_byte(unsigned b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x{%02x}", b & 0xffu);
  return buf;
}

// A PCRE2 class for exactly the bytes of `set`; one that never matches when
// the set is empty.
std::string class_text(const ByteSet& set) {
  if (set.none()) return "[^\\x{00}-\\x{ff}]";
  std::string out = "[";
  for (int b = 0; b < 256;) {
    if (!set.test(b)) {
      ++b;
      continue;
    }
    int e = b;
    while (e + 1 < 256 && set.test(e + 1)) ++e;
    out += hex_byte(b);
    if (e > b) out += "-" + hex_byte(e);
    b = e + 1;
  }
  return out + "]";
}

}  // namespace

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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

size_t bracket_end(std::string_view pattern, size_t open) {
  size_t j = open + 1;
  if (j < pattern.size() && pattern[j] == '^') ++j;
  while (j < pattern.size() && pattern[j] != ']') {
    if (pattern[j] == '\\') {
      j += (j + 1 < pattern.size() && pattern[j + 1] == 'c') ? 3 : 2;
    } else if (pattern[j] == '[' && j + 1 < pattern.size() &&
               (pattern[j + 1] == ':' || pattern[j + 1] == '.' ||
                pattern[j + 1] == '=')) {
      const char kind = pattern[j + 1];
      j += 2;
      while (j + 1 < pattern.size() &&
             !(pattern[j] == kind && pattern[j + 1] == ']'))
        ++j;
      j += 2;
    } else {
      ++j;
    }
  }
  return j + 1;
}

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

namespace {

class Translator {
 public:
  Translator(std::string_view p, bool icase) : p_(p), icase_(icase) {}

  Translation run() {
    while (i_ < p_.size()) step();
    if (top_level_alternation_) end_branch();
    out_.literal = !operators_;
    if (operators_) out_.literal_text.clear();
    return std::move(out_);
  }

 private:
  struct Pos {
    size_t line = 0;
    size_t buffer = 0;
  };

  Pos here() const { return {out_.line.size(), out_.buffer.size()}; }

  // Emits an operator or a class; characters go through emit_char.
  void emit(std::string_view both) {
    operators_ = true;
    out_.line += both;
    out_.buffer += both;
  }

  // Starts a new atom (something a quantifier may follow).
  void begin_atom() {
    atom_ = here();
    quantified_ = false;
  }

  // Starts an atom that consumes a character.
  void begin_consuming_atom() {
    begin_atom();
    consumed_.back() = true;
  }

  // Ends one alternative of the innermost group (or of the whole pattern).
  void end_branch() {
    if (!consumed_.back()) out_.no_start_optimize = true;
    consumed_.back() = false;
  }

  void emit_char(unsigned char c) {
    begin_consuming_atom();
    out_.literal_text += static_cast<char>(c);
    const std::string text =
        std::isalnum(c) ? std::string(1, static_cast<char>(c)) : hex_byte(c);
    out_.line += text;
    // No atom of the buffer form may match a line feed.
    out_.buffer += c == '\n' ? class_text(ByteSet()) : text;
  }

  void emit_set(const ByteSet& line_set) {
    begin_consuming_atom();
    operators_ = true;
    ByteSet buffer_set = line_set;
    buffer_set.reset('\n');
    // The set already holds the case variants std::regex would accept.
    const char* open = icase_ ? "(?-i:" : "";
    const char* close = icase_ ? ")" : "";
    out_.line += open + class_text(line_set) + close;
    out_.buffer += open + class_text(buffer_set) + close;
  }

  void step() {
    const char c = p_[i_];
    switch (c) {
      case '\\':
        escape();
        return;
      case '.': {
        ByteSet set;
        set.set();
        set.reset('\n');
        set.reset('\r');
        begin_consuming_atom();
        emit(class_text(set));
        ++i_;
        return;
      }
      case '|':
        end_branch();
        if (groups_.empty()) top_level_alternation_ = true;
        emit("|");
        ++i_;
        return;
      case '^':
      case '$':
        emit(std::string(1, c));
        ++i_;
        return;
      case '(':
        open_group();
        return;
      case ')': {
        emit(")");
        ++i_;
        end_branch();
        consumed_.pop_back();
        const Group group = groups_.back();
        groups_.pop_back();
        atom_ = group.start;
        quantified_ = false;
        if (!group.assertion) consumed_.back() = true;
        return;
      }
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
        emit_char(static_cast<unsigned char>(c));
        ++i_;
        return;
    }
  }

  void open_group() {
    const std::string_view rest = p_.substr(i_);
    const bool assertion =
        rest.substr(0, 3) == "(?=" || rest.substr(0, 3) == "(?!";
    groups_.push_back({here(), assertion});
    consumed_.push_back(false);
    if (assertion) out_.no_start_optimize = true;
    if (assertion || rest.substr(0, 3) == "(?:") {
      emit(rest.substr(0, 3));
      i_ += 3;
    } else {
      captured_in_lookahead_.push_back(in_lookahead());
      emit("(");
      i_ += 1;
    }
  }

  // Whether the innermost open group lies inside a look-ahead.
  bool in_lookahead() const {
    for (const Group& g : groups_)
      if (g.assertion) return true;
    return false;
  }

  // `*`, `+`, `?` or `{n}`, `{n,}`, `{n,m}`, each optionally followed by `?`
  // (non-greedy). A quantifier after a quantifier applies to the quantified
  // atom as a whole, so that atom is wrapped in a group first.
  void quantifier() {
    size_t end = i_ + 1;
    if (p_[i_] == '{') {
      while (end < p_.size() && p_[end] != '}') ++end;
      ++end;
    }
    if (end < p_.size() && p_[end] == '?') ++end;
    if (quantified_) {
      out_.line.insert(atom_.line, "(?:");
      out_.buffer.insert(atom_.buffer, "(?:");
      emit(")");
    }
    emit(p_.substr(i_, end - i_));
    quantified_ = true;
    i_ = end;
  }

  void escape() {
    const char d = i_ + 1 < p_.size() ? p_[i_ + 1] : '\\';
    if (const int c = escaped_byte(d); c >= 0) {
      emit_char(static_cast<unsigned char>(c));
      i_ += 2;
      return;
    }
    switch (d) {
      case 'b':
      case 'B':
        emit(d == 'b' ? "\\b" : "\\B");
        i_ += 2;
        return;
      case 'd':
      case 'D':
      case 's':
      case 'S':
      case 'w':
      case 'W':
        emit_set(bytes_matched_by(p_.substr(i_, 2), icase_));
        i_ += 2;
        return;
      case 'c': {
        // \cX is the control character X % 32 for an ASCII letter X; any
        // other character after \c stands for itself.
        const unsigned char x = static_cast<unsigned char>(p_[i_ + 2]);
        emit_char(std::isalpha(x) ? x % 32 : x);
        i_ += 3;
        return;
      }
      case 'x':
      case 'u': {
        const size_t digits = d == 'x' ? 2 : 4;
        unsigned value = 0;
        for (size_t k = 0; k < digits; ++k)
          value = value * 16 + hex_value(p_[i_ + 2 + k]);
        // Over char, std::regex keeps the low byte of the code point.
        emit_char(static_cast<unsigned char>(value & 0xffu));
        i_ += 2 + digits;
        return;
      }
      default:
        break;
    }
    if (d >= '1' && d <= '9') {
      size_t end = i_ + 1;
      while (end < p_.size() && std::isdigit(static_cast<unsigned char>(p_[end])))
        ++end;
      const std::string n(p_.substr(i_ + 1, end - i_ - 1));
      size_t group = 0;  // stays 0 if the number is too big for it
      std::from_chars(n.data(), n.data() + n.size(), group);
      begin_atom();
      // A reference to a group that has not taken part in the match fails,
      // as in the standard library. A group captured in a look-ahead is
      // unset again when the look-ahead fails or the match backtracks past
      // it (as ECMAScript has it); a reference to it then matches the empty
      // string, as ECMAScript's does. PCRE2_MATCH_UNSET_BACKREF would say
      // the same for every group, but the JIT mishandles it on a quantified
      // reference, so the conditional spells it out.
      if (group < captured_in_lookahead_.size() &&
          captured_in_lookahead_[group])
        emit("(?(" + n + ")\\g{" + n + "})");
      else
        emit("\\g{" + n + "}");
      i_ = end;
      return;
    }
    emit_char(static_cast<unsigned char>(d));
    i_ += 2;
  }

  // A bracket expression, from `[` to its closing `]`, read the way
  // std::regex scans it; its byte set comes from std::regex itself.
  void bracket() {
    const size_t start = i_;
    i_ = bracket_end(p_, i_);
    emit_set(bytes_matched_by(control_escapes_as_hex(p_.substr(start, i_ - start)),
                              icase_));
  }

  std::string_view p_;
  bool icase_;
  size_t i_ = 0;
  Translation out_;
  Pos atom_;
  bool quantified_ = false;
  struct Group {
    Pos start;
    bool assertion;  // a look-ahead
  };
  std::vector<Group> groups_;
  // Per open group, innermost last, and for the whole pattern first:
  // whether the current alternative has consumed a character yet. A
  // back-reference does not count, as it may match the empty string.
  std::vector<bool> consumed_ = {false};
  // Per capturing group, by number (none for 0): whether it was opened
  // inside a look-ahead.
  std::vector<bool> captured_in_lookahead_ = {false};
  bool top_level_alternation_ = false;
  bool operators_ = false;
};

}  // namespace

Translation translate_ecmascript(std::string_view pattern, bool icase) {
  return Translator(pattern, icase).run();
}

}  // namespace torvane
