#include "engine/match/required_literals.h"

#include <algorithm>
#include <optional>
#include <set>

#include "sys/ascii.h"
#include "sys/utf8.h"

namespace torvane {

namespace {

// Bounds on the sets worked with; past them a set is given up.
constexpr size_t kMaxStrings = 64;
constexpr size_t kMaxLength = 128;

using Strings = std::set<std::string>;

// What is known of the strings one piece of the pattern matches.
struct Info {
  // Every string the piece can match, when there are few: {""} for an
  // assertion, which consumes nothing.
  std::optional<Strings> exact;
  // Strings of which each match of the piece contains one.
  std::optional<Strings> required;
};

Info nothing_known() { return {}; }

Info exactly(Strings s) {
  Info i;
  i.exact = std::move(s);
  return i;
}

// How good a set is to look for: its shortest string's length, then fewer
// strings. 0 for a set that holds the empty string.
std::pair<size_t, size_t> score(const Strings& s) {
  size_t shortest = kMaxLength + 1;
  for (const std::string& x : s) shortest = std::min(shortest, x.size());
  return {shortest, kMaxStrings + 1 - s.size()};
}

void keep_better(std::optional<Strings>& best, const std::optional<Strings>& s) {
  if (!s || s->empty()) return;
  if (!best || score(*s) > score(*best)) best = s;
}

std::optional<Strings> cross(const Strings& a, const Strings& b) {
  if (a.size() * b.size() > kMaxStrings) return std::nullopt;
  Strings out;
  for (const std::string& x : a) {
    for (const std::string& y : b) {
      if (x.size() + y.size() > kMaxLength) return std::nullopt;
      out.insert(x + y);
    }
  }
  return out;
}

// Adds `more` to `into`; `into` is given up when either is unknown or their
// union could hold more than kMaxStrings strings.
void unite(std::optional<Strings>& into, const std::optional<Strings>& more) {
  if (into && more && into->size() + more->size() <= kMaxStrings) {
    into->insert(more->begin(), more->end());
  } else {
    into.reset();
  }
}

// A recursive reading of the tokens that follows the grammar as far as
// literals are concerned; anything it does not model is "nothing known",
// which only ever makes the result weaker, never wrong.
class Reader {
 public:
  Reader(const std::vector<Token>& t, TextForm form, bool icase)
      : t_(t), utf8_(form == TextForm::kUtf8), icase_(icase) {}

  std::optional<Info> run() {
    Info i = alternation();
    if (at_ != t_.size()) return std::nullopt;
    return i;
  }

 private:
  bool more() const { return at_ < t_.size(); }
  bool next_is(Token::Kind kind) const { return more() && t_[at_].kind == kind; }

  Info alternation() {
    Info first = concatenation();
    if (!next_is(Token::Kind::kBar)) return first;
    std::optional<Strings> exact = first.exact;
    std::optional<Strings> required = best_of(first);
    while (next_is(Token::Kind::kBar)) {
      ++at_;
      Info next = concatenation();
      unite(exact, next.exact);
      unite(required, best_of(next));
    }
    Info out;
    out.exact = exact;
    out.required = required;
    return out;
  }

  static std::optional<Strings> best_of(const Info& i) {
    std::optional<Strings> best;
    keep_better(best, i.exact);
    keep_better(best, i.required);
    return best;
  }

  Info concatenation() {
    Strings run = {""};  // every string the current run of exact pieces matches
    std::optional<Strings> best;
    bool all_exact = true;
    while (more() && !next_is(Token::Kind::kBar) && !next_is(Token::Kind::kClose)) {
      Info piece = quantified(atom());
      if (piece.exact) {
        if (std::optional<Strings> joined = cross(run, *piece.exact)) {
          run = std::move(*joined);
          continue;
        }
        // Too many strings: the run ends, and a new one starts here.
        keep_better(best, run);
        run = std::move(*piece.exact);
        all_exact = false;
        continue;
      }
      keep_better(best, run);
      keep_better(best, piece.required);
      run = {""};
      all_exact = false;
    }
    keep_better(best, run);
    Info out;
    if (all_exact) out.exact = std::move(run);
    out.required = std::move(best);
    return out;
  }

  Info quantified(Info atom) {
    if (!next_is(Token::Kind::kQuantifier)) return atom;
    const Token& q = t_[at_++];
    const bool one = q.min == 1 && q.max == 1;
    // A quantifier after a quantifier is read as applying to the whole.
    if (next_is(Token::Kind::kQuantifier))
      return quantified(q.min == 0 ? nothing_known() : Info{std::nullopt, best_of(atom)});
    if (one) return atom;
    if (q.min == 0) return nothing_known();
    return Info{std::nullopt, best_of(atom)};
  }

  Info literal(uint32_t c) const {
    if (!utf8_) {
      if (icase_) c = ascii_lower(static_cast<unsigned char>(c));
      return exactly({std::string(1, static_cast<char>(c))});
    }
    if (c >= 0xd800 && c <= 0xdfff) return nothing_known();
    if (icase_) {
      // Unicode folds one character past ASCII into each of k and s; the
      // case variants of other characters past ASCII are not worked out.
      if (c >= 0x80) return nothing_known();
      c = ascii_lower(static_cast<unsigned char>(c));
      if (c == 'k') return exactly({"k", "\xe2\x84\xaa"});
      if (c == 's') return exactly({"s", "\xc5\xbf"});
    }
    std::string s;
    utf8_append(s, c);
    return exactly({s});
  }

  Info atom() {
    const Token& t = t_[at_++];
    switch (t.kind) {
      case Token::Kind::kChar:
        return literal(t.value);
      case Token::Kind::kAssertion:
        return exactly({""});
      case Token::Kind::kOpen:
        return group(t);
      default:
        return nothing_known();
    }
  }

  Info group(const Token& open) {
    const bool assertion = open.group == Token::Group::kLookahead ||
                           open.group == Token::Group::kNegativeLookahead;
    Info inner = alternation();
    if (next_is(Token::Kind::kClose)) ++at_;
    // A look-ahead consumes nothing; what it looks at is not part of the
    // match.
    return assertion ? exactly({""}) : inner;
  }

  const std::vector<Token>& t_;
  bool utf8_;
  bool icase_;
  size_t at_ = 0;
};

}  // namespace

std::vector<std::string> required_literals(const std::vector<Token>& tokens,
                                           TextForm form, bool icase) {
  const std::optional<Info> info = Reader(tokens, form, icase).run();
  if (!info) return {};
  std::optional<Strings> best;
  keep_better(best, info->exact);
  keep_better(best, info->required);
  // One byte is not worth a separate search.
  if (!best || score(*best).first < 2) return {};
  return {best->begin(), best->end()};
}

}  // namespace torvane
