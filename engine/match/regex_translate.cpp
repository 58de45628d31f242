#include "engine/match/regex_translate.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "sys/utf8.h"

namespace torvane {

namespace {

// PCRE2's largest repeat count.
constexpr uint32_t kMaxRepeat = 65535;

// The callout placed at the start of every repeated group (see
// translate_ecmascript).
constexpr char kCallout[] = "(?C)";

std::string hex_char(uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x{%02x}", static_cast<unsigned>(c));
  return buf;
}

std::string ranges_text(const CharSet& set) {
  std::string out;
  for (const auto& [first, last] : set.ranges()) {
    out += hex_char(first);
    if (last > first) out += "-" + hex_char(last);
  }
  return out;
}

// A boundary of a whole word in the UTF-8 reading.
constexpr char kUnicodeBoundary[] =
    "(?:(?<=[\\p{L}\\p{M}\\p{Nd}\\p{Pc}])(?![\\p{L}\\p{M}\\p{Nd}\\p{Pc}])|"
    "(?<![\\p{L}\\p{M}\\p{Nd}\\p{Pc}])(?=[\\p{L}\\p{M}\\p{Nd}\\p{Pc}]))";

class Translator {
 public:
  Translator(const std::vector<Token>& tokens, TextForm form, bool icase,
             bool whole_word, bool callouts)
      : tokens_(tokens),
        utf8_(form == TextForm::kUtf8),
        icase_(icase),
        whole_word_(whole_word),
        callouts_(callouts) {}

  Translation run() {
    for (k_ = 0; k_ < tokens_.size(); ++k_) step(tokens_[k_]);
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

  uint32_t top() const { return utf8_ ? kMaxCodePoint : 0xff; }

  // A class that matches nothing.
  std::string never() const { return "[^" + hex_char(0) + "-" + hex_char(top()) + "]"; }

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
    atom_body_.reset();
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

  void emit_char(uint32_t c) {
    begin_consuming_atom();
    if (utf8_ && c >= 0xd800 && c <= 0xdfff) {
      // A lone surrogate: no UTF-8 text holds one.
      operators_ = true;
      out_.line += never();
      out_.buffer += never();
      return;
    }
    if (utf8_) {
      utf8_append(out_.literal_text, c);
    } else {
      out_.literal_text += static_cast<char>(c);
    }
    const std::string text =
        c < 0x80 && std::isalnum(static_cast<int>(c)) ? std::string(1, static_cast<char>(c))
                                                     : hex_char(c);
    out_.line += text;
    // No atom of the buffer form may match a line feed.
    out_.buffer += c == '\n' ? never() : text;
  }

  void emit_class(const Token& t) {
    begin_consuming_atom();
    operators_ = true;
    if (!utf8_) {
      // The set already holds the case variants std::regex would accept.
      CharSet buffer_set = t.set;
      buffer_set.remove('\n', '\n');
      const char* open = icase_ ? "(?-i:" : "";
      const char* close = icase_ ? ")" : "";
      out_.line += open + byte_class(t.set) + close;
      out_.buffer += open + byte_class(buffer_set) + close;
      return;
    }
    // Case-insensitive, PCRE2 adds every case variant of the members it
    // lists, so a complement is listed as one: [^é] must leave out É too.
    if (t.negated) {
      CharSet left_out = t.set.complement(0, kMaxCodePoint);
      left_out.remove(0xd800, 0xdfff);
      CharSet buffer_left_out = left_out;
      buffer_left_out.add('\n', '\n');
      out_.line += negated_class(left_out);
      out_.buffer += negated_class(buffer_left_out);
      return;
    }
    CharSet buffer_set = t.set;
    buffer_set.remove('\n', '\n');
    out_.line += t.set.empty() ? never() : "[" + ranges_text(t.set) + "]";
    out_.buffer += buffer_set.empty() ? never() : "[" + ranges_text(buffer_set) + "]";
  }

  std::string byte_class(const CharSet& set) const {
    return set.empty() ? never() : "[" + ranges_text(set) + "]";
  }

  std::string negated_class(const CharSet& left_out) const {
    if (left_out.empty()) return "[" + hex_char(0) + "-" + hex_char(kMaxCodePoint) + "]";
    return "[^" + ranges_text(left_out) + "]";
  }

  void step(const Token& t) {
    switch (t.kind) {
      case Token::Kind::kChar:
        emit_char(t.value);
        return;
      case Token::Kind::kClass:
        emit_class(t);
        return;
      case Token::Kind::kAssertion:
        if (whole_word_ && utf8_ && (k_ == 0 || k_ + 1 == tokens_.size())) {
          out_.no_start_optimize = true;
          emit(kUnicodeBoundary);
          return;
        }
        emit(t.value == 'b' ? "\\b" : t.value == 'B' ? "\\B" : std::string(1, static_cast<char>(t.value)));
        return;
      case Token::Kind::kBar:
        end_branch();
        if (groups_.empty()) top_level_alternation_ = true;
        emit("|");
        return;
      case Token::Kind::kOpen:
        open_group(t);
        return;
      case Token::Kind::kClose: {
        emit(")");
        end_branch();
        consumed_.pop_back();
        const Group group = groups_.back();
        groups_.pop_back();
        atom_ = group.start;
        quantified_ = false;
        atom_body_.reset();
        if (!group.assertion) atom_body_ = group.body;
        if (!group.assertion) consumed_.back() = true;
        return;
      }
      case Token::Kind::kQuantifier:
        quantifier(t);
        return;
      case Token::Kind::kBackref:
        backref(t);
        return;
    }
  }

  void open_group(const Token& t) {
    const bool assertion = t.group == Token::Group::kLookahead ||
                           t.group == Token::Group::kNegativeLookahead;
    const Pos start = here();
    consumed_.push_back(false);
    if (assertion) out_.no_start_optimize = true;
    if (t.group == Token::Group::kCapture)
      captured_in_lookahead_.push_back(in_lookahead());
    emit(t.text);
    groups_.push_back({start, here(), assertion});
  }

  // Whether the innermost open group lies inside a look-ahead.
  bool in_lookahead() const {
    for (const Group& g : groups_)
      if (g.assertion) return true;
    return false;
  }

  // A quantifier after a quantifier applies to the quantified atom as a
  // whole, so that atom is wrapped in a group first.
  void quantifier(const Token& t) {
    if (t.min > kMaxRepeat || (t.max != Token::kUnbounded && t.max > kMaxRepeat))
      throw RegexError("number too big in {} quantifier: the largest this "
                       "matcher takes is 65535");
    if (quantified_) {
      out_.line.insert(atom_.line, "(?:");
      out_.buffer.insert(atom_.buffer, "(?:");
      emit(")");
    } else if (callouts_ && atom_body_ &&
               (t.max == Token::kUnbounded || t.max > 1)) {
      // A repeated group is where backtracking can run away: each pass
      // into it calls out, so that a match can be stopped part way.
      out_.line.insert(atom_body_->line, kCallout);
      out_.buffer.insert(atom_body_->buffer, kCallout);
    }
    emit(t.text);
    quantified_ = true;
  }

  void backref(const Token& t) {
    const std::string n(t.text.substr(1));
    const size_t group = t.value;
    begin_atom();
    // A reference to a group that has not taken part in the match fails,
    // as in the standard library. A group captured in a look-ahead is
    // unset again when the look-ahead fails or the match backtracks past
    // it (as ECMAScript has it); a reference to it then matches the empty
    // string, as ECMAScript's does. PCRE2_MATCH_UNSET_BACKREF would say
    // the same for every group, but the JIT mishandles it on a quantified
    // reference, so the conditional spells it out.
    if (group < captured_in_lookahead_.size() && captured_in_lookahead_[group])
      emit("(?(" + n + ")\\g{" + n + "})");
    else
      emit("\\g{" + n + "}");
  }

  const std::vector<Token>& tokens_;
  bool utf8_;
  bool icase_;
  bool whole_word_;
  bool callouts_;
  size_t k_ = 0;
  Translation out_;
  Pos atom_;
  bool quantified_ = false;
  struct Group {
    Pos start;
    Pos body;        // just past the group's opening
    bool assertion;  // a look-ahead
  };
  // The body of the group that is the current atom; unset when the atom is
  // no group, or a look-ahead.
  std::optional<Pos> atom_body_;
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

Translation translate_ecmascript(const std::vector<Token>& tokens, TextForm form,
                                 bool icase, bool whole_word, bool callouts) {
  return Translator(tokens, form, icase, whole_word, callouts).run();
}

}  // namespace torvane
