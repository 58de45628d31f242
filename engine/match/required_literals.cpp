#include "engine/match/required_literals.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "sys/ascii.h"
#include "engine/match/regex_translate.h"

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

// A recursive reading of the pattern that follows the grammar as far as
// literals are concerned; anything it does not model is "nothing known",
// which only ever makes the result weaker, never wrong.
class Reader {
 public:
  Reader(std::string_view p, bool icase) : p_(p), icase_(icase) {}

  std::optional<Info> run() {
    Info i = alternation();
    if (failed_ || at_ != p_.size()) return std::nullopt;
    return i;
  }

 private:
  bool more() const { return at_ < p_.size(); }

  Info alternation() {
    Info first = concatenation();
    if (!more() || p_[at_] != '|') return first;
    std::optional<Strings> exact = first.exact;
    std::optional<Strings> required = best_of(first);
    while (more() && p_[at_] == '|') {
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
    while (more() && p_[at_] != '|' && p_[at_] != ')') {
      Info piece = quantified(atom());
      if (failed_) return nothing_known();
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
    if (!more()) return atom;
    const char c = p_[at_];
    size_t min = 0;
    bool one = false;
    if (c == '*' || c == '?') {
      ++at_;
    } else if (c == '+') {
      min = 1;
      ++at_;
    } else if (c == '{') {
      size_t end = p_.find('}', at_);
      if (end == std::string_view::npos) {
        failed_ = true;
        return atom;
      }
      const std::string_view body = p_.substr(at_ + 1, end - at_ - 1);
      size_t k = 0;
      while (k < body.size() && std::isdigit(static_cast<unsigned char>(body[k])))
        min = std::min<size_t>(min * 10 + static_cast<size_t>(body[k++] - '0'), 1000);
      one = body == "1" || body == "1,1";
      at_ = end + 1;
    } else {
      return atom;
    }
    if (more() && p_[at_] == '?') ++at_;  // non-greedy
    // A quantifier after a quantifier is read as applying to the whole.
    if (more() && (p_[at_] == '*' || p_[at_] == '+' || p_[at_] == '?' ||
                   p_[at_] == '{'))
      return quantified(min == 0 ? nothing_known() : Info{std::nullopt, best_of(atom)});
    if (one) return atom;
    if (min == 0) return nothing_known();
    return Info{std::nullopt, best_of(atom)};
  }

  Info literal(unsigned char c) {
    if (icase_) c = ascii_lower(c);
    return exactly({std::string(1, static_cast<char>(c))});
  }

  Info atom() {
    const char c = p_[at_];
    switch (c) {
      case '\\':
        return escape();
      case '.':
        ++at_;
        return nothing_known();
      case '^':
      case '$':
        ++at_;
        return exactly({""});
      case '(':
        return group();
      case '[':
        skip_bracket();
        return nothing_known();
      case '*':
      case '+':
      case '?':
      case '{':
        failed_ = true;  // a quantifier with nothing before it
        return nothing_known();
      default:
        ++at_;
        return literal(static_cast<unsigned char>(c));
    }
  }

  Info group() {
    const std::string_view rest = p_.substr(at_);
    const bool assertion = rest.substr(0, 3) == "(?=" || rest.substr(0, 3) == "(?!";
    at_ += (assertion || rest.substr(0, 3) == "(?:") ? 3 : 1;
    Info inner = alternation();
    if (!more() || p_[at_] != ')') {
      failed_ = true;
      return nothing_known();
    }
    ++at_;
    // A look-ahead consumes nothing; what it looks at is not part of the
    // match.
    return assertion ? exactly({""}) : inner;
  }

  Info escape() {
    if (at_ + 1 >= p_.size()) {
      failed_ = true;
      return nothing_known();
    }
    const char d = p_[at_ + 1];
    at_ += 2;
    if (const int c = escaped_byte(d); c >= 0)
      return literal(static_cast<unsigned char>(c));
    switch (d) {
      case 'b':
      case 'B':
        return exactly({""});
      case 'd':
      case 'D':
      case 's':
      case 'S':
      case 'w':
      case 'W':
        return nothing_known();
      case 'c': {
        if (!more()) return literal('c');
        const unsigned char x = static_cast<unsigned char>(p_[at_++]);
        return literal(std::isalpha(x) ? x % 32 : x);
      }
      case 'x':
      case 'u': {
        const size_t digits = d == 'x' ? 2 : 4;
        unsigned value = 0;
        for (size_t k = 0; k < digits; ++k) {
          const int h = more() ? hex_value(p_[at_]) : -1;
          if (h < 0) {
            failed_ = true;
            return nothing_known();
          }
          value = value * 16 + static_cast<unsigned>(h);
          ++at_;
        }
        return literal(static_cast<unsigned char>(value & 0xffu));
      }
      default:
        break;
    }
    if (d >= '1' && d <= '9') {  // a back-reference
      while (more() && std::isdigit(static_cast<unsigned char>(p_[at_]))) ++at_;
      return nothing_known();
    }
    return literal(static_cast<unsigned char>(d));
  }

  // Moves past a bracket expression.
  void skip_bracket() {
    const size_t end = bracket_end(p_, at_);
    if (end > p_.size()) failed_ = true;
    at_ = std::min(end, p_.size());
  }

  std::string_view p_;
  bool icase_;
  size_t at_ = 0;
  bool failed_ = false;
};

}  // namespace

std::vector<std::string> required_literals(std::string_view pattern,
                                           bool icase) {
  const std::optional<Info> info = Reader(pattern, icase).run();
  if (!info) return {};
  std::optional<Strings> best;
  keep_better(best, info->exact);
  keep_better(best, info->required);
  // One byte is not worth a separate search.
  if (!best || score(*best).first < 2) return {};
  return {best->begin(), best->end()};
}

}  // namespace torvane
