/*
 * Turns a pattern into tokens once, then tests texts against them. compile() reads the pattern
 * left to right, keeps bracket sets in a side table that tokens refer to by index, and picks the
 * cheapest shape that can decide a match. matches() answers literal, prefix and suffix shapes by
 * string comparison; other patterns have their fixed ends checked and then go to scan(), which
 * follows all reachable token positions at once and so does not backtrack.
 */
#include "engine/walk/glob.h"

#include <algorithm>

namespace torvane {

namespace {

// Compares plain ASCII ranges, so the answer does not depend on the locale, and bytes from 0x80 up
// belong to no class.
bool in_class(std::string_view name, unsigned char c) {
  const bool upper = c >= 'A' && c <= 'Z';
  const bool lower = c >= 'a' && c <= 'z';
  const bool digit = c >= '0' && c <= '9';
  const bool graph = c > 0x20 && c < 0x7f;
  if (name == "alnum") return upper || lower || digit;
  if (name == "alpha") return upper || lower;
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return c < 0x20 || c == 0x7f;
  if (name == "digit") return digit;
  if (name == "graph") return graph;
  if (name == "lower") return lower;
  if (name == "print") return graph || c == ' ';
  if (name == "punct") return graph && !upper && !lower && !digit;
  if (name == "space") return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  if (name == "upper") return upper;
  if (name == "xdigit")
    return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return false;
}

// Must stay in step with in_class(): a name left out here is refused as unknown, while one added
// here alone would put no character in its set.
bool known_class(std::string_view name) {
  static const std::string_view kNames[] = {
      "alnum", "alpha", "blank", "cntrl", "digit", "graph",
      "lower", "print", "punct", "space", "upper", "xdigit"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

}  // namespace

bool Glob::compile(std::string_view p, Glob& glob, std::string& err) {
  Glob g;
  const size_t n = p.size();
  for (size_t i = 0; i < n;) {
    const char ch = p[i];
    if (ch == '\\') {
      if (i + 1 == n) {
        err = "bad glob '" + std::string(p) + "': it ends in a backslash";
        return false;
      }
      g.tokens_.push_back({Op::kChar, static_cast<unsigned char>(p[i + 1])});
      i += 2;
    } else if (ch == '?') {
      g.tokens_.push_back({Op::kAny});
      ++i;
    } else if (ch == '*') {
      size_t j = i;
      while (j < n && p[j] == '*') ++j;
      const bool after_slash = i == 0 || p[i - 1] == '/';
      const bool before_slash = j == n || p[j] == '/' ||
                                (p[j] == '\\' && j + 1 < n && p[j + 1] == '/');
      if (j - i >= 2 && after_slash && before_slash) {
        // kDirs is chosen when a slash is still to come, so a kChar "/" token follows it; scan()
        // relies on that when it steps to k + 2.
        g.tokens_.push_back({j == n ? Op::kStarStar : Op::kDirs});
      } else {
        g.tokens_.push_back({Op::kStar});
      }
      i = j;
    } else if (ch == '[') {
      Set set;
      auto add = [&set](unsigned char c) { set.bits[c >> 6] |= uint64_t{1} << (c & 63); };
      size_t k = i + 1;
      const bool negated = k < n && (p[k] == '!' || p[k] == '^');
      if (negated) ++k;
      int prev = -1;  // a range may start here; -1: not after a class or range
      bool closed = false;
      // The first member is taken even when it is "]".
      for (bool first = true; k < n; first = false) {
        const unsigned char c = static_cast<unsigned char>(p[k]);
        if (c == ']' && !first) {
          closed = true;
          break;
        }
        if (c == '\\') {
          if (++k == n) break;
          add(static_cast<unsigned char>(p[k]));
          prev = static_cast<unsigned char>(p[k]);
        } else if (c == '-' && prev > 0 && k + 1 < n && p[k + 1] != ']') {
          unsigned char hi = static_cast<unsigned char>(p[++k]);
          if (hi == '\\') {
            if (++k == n) break;
            hi = static_cast<unsigned char>(p[k]);
          }
          // The counter is an int because an unsigned char could never pass a `hi` of 255. The
          // start is already in the set, so a reversed range such as "z-a" adds nothing more.
          for (int x = prev; x <= hi; ++x) add(static_cast<unsigned char>(x));
          // "[a-c-e]" holds a, b, c, "-" and e: the second "-" has no start to extend.
          prev = -1;
        } else if (c == '[' && k + 1 < n && p[k + 1] == ':') {
          const size_t from = k + 2;
          size_t end = from;
          while (end < n && p[end] != ']') ++end;
          if (end == n) break;
          if (end < from + 1 || p[end - 1] != ':') {
            add('[');  // no ":]": an ordinary "["
            prev = '[';
          } else {
            // In "[[:digit:]]" `from` is 3 and `end` is 9, so the name is the 5 characters from 3.
            // Moving k to `end` then passes the inner "]", and the next one closes the set.
            const std::string_view name = p.substr(from, end - 1 - from);
            if (!known_class(name)) {
              err = "bad glob '" + std::string(p) + "': unknown class [:" +
                    std::string(name) + ":]";
              return false;
            }
            for (int x = 0; x < 256; ++x) {
              if (in_class(name, static_cast<unsigned char>(x)))
                add(static_cast<unsigned char>(x));
            }
            k = end;
            prev = -1;
          }
        } else {
          add(c);
          prev = c;
        }
        ++k;
      }
      if (!closed) {
        err = "bad glob '" + std::string(p) + "': an unclosed [";
        return false;
      }
      // The flip also turns on the bit of "/", which scan() rules out before it looks in the set.
      if (negated) {
        for (uint64_t& w : set.bits) w = ~w;
      }
      g.tokens_.push_back({Op::kSet, 0, static_cast<uint32_t>(g.sets_.size())});
      g.sets_.push_back(set);
      i = k + 1;
    } else {
      g.tokens_.push_back({Op::kChar, static_cast<unsigned char>(ch)});
      ++i;
    }
  }
  // The shapes that need no scan.
  const auto chars = [&g](size_t from, size_t to) {
    std::string s;
    for (size_t k = from; k < to; ++k) {
      if (g.tokens_[k].op != Op::kChar) return false;
      s += static_cast<char>(g.tokens_[k].c);
    }
    g.literal_ = std::move(s);
    return true;
  };
  const size_t t = g.tokens_.size();
  // An empty pattern lands here with an empty literal and matches the empty text alone. A lone "*"
  // becomes a prefix of no characters, which accepts text without a slash.
  if (chars(0, t)) {
    g.shape_ = Shape::kLiteral;
  } else if (t > 0 && g.tokens_[t - 1].op == Op::kStar && chars(0, t - 1)) {
    g.shape_ = Shape::kPrefix;
  } else if (t > 0 && g.tokens_[0].op == Op::kStar && chars(1, t)) {
    g.shape_ = Shape::kSuffix;
  } else {
    g.literal_.clear();
    size_t head = 0;
    while (head < t && g.tokens_[head].op == Op::kChar) ++head;
    size_t tail = t;
    // The "/" of a "**/" may be skipped, so it is no fixed end.
    while (tail > head && g.tokens_[tail - 1].op == Op::kChar &&
           (tail < 2 || g.tokens_[tail - 2].op != Op::kDirs))
      --tail;
    for (size_t k = 0; k < head; ++k) g.head_ += static_cast<char>(g.tokens_[k].c);
    for (size_t k = tail; k < t; ++k) g.tail_ += static_cast<char>(g.tokens_[k].c);
  }
  glob = std::move(g);
  return true;
}

bool Glob::matches(std::string_view text) const {
  const std::string_view lit = literal_;
  switch (shape_) {
    case Shape::kLiteral:
      return text == lit;
    case Shape::kPrefix:
      return text.size() >= lit.size() && text.substr(0, lit.size()) == lit &&
             text.find('/', lit.size()) == std::string_view::npos;
    case Shape::kSuffix:
      return text.size() >= lit.size() &&
             text.substr(text.size() - lit.size()) == lit &&
             text.substr(0, text.size() - lit.size()).find('/') ==
                 std::string_view::npos;
    case Shape::kGeneral:
      break;
  }
  // Most texts fail on the fixed ends, which are cheaper to compare than
  // to scan.
  if (text.size() < head_.size() + tail_.size() ||
      text.substr(0, head_.size()) != head_ ||
      text.substr(text.size() - tail_.size()) != tail_)
    return false;
  // The length test above keeps head and tail from sharing characters: "aba" begins with "ab" and
  // ends with "ba", but its 3 characters are too few for the 4 that "ab*ba" needs.
  return scan(text);
}

// A scan of `text` over the set of tokens that the text read so far can
// have reached: state k means tokens 0..k-1 matched; state n is the end.
bool Glob::scan(std::string_view text) const {
  const size_t n = tokens_.size();
  // One bit for each of the n + 1 states, rounded up: 64 tokens make 65 states and need 2 words.
  const size_t words = (n + 1 + 63) / 64;
  thread_local std::vector<uint64_t> cur, next, loop;
  cur.assign(words, 0);
  next.assign(words, 0);
  loop.assign(words, 0);
  auto has = [](const std::vector<uint64_t>& s, size_t k) {
    return (s[k >> 6] >> (k & 63)) & 1;
  };
  auto set = [](std::vector<uint64_t>& s, size_t k) {
    s[k >> 6] |= uint64_t{1} << (k & 63);
  };
  // The states reached without reading: past a star, or past "**/" (when
  // entering it).
  auto close = [&](std::vector<uint64_t>& s) {
    // Going upwards carries a state through a row of stars in one pass, since what is set at k + 1
    // or k + 2 is visited later.
    for (size_t k = 0; k < n; ++k) {
      if (!has(s, k)) continue;
      const Op op = tokens_[k].op;
      if (op == Op::kStar || op == Op::kStarStar || op == Op::kDirs) set(s, k + 1);
      if (op == Op::kDirs) set(s, k + 2);
    }
  };
  set(cur, 0);
  close(cur);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (size_t w = 0; w < words; ++w) {
      for (uint64_t bits = cur[w]; bits != 0; bits &= bits - 1) {
        const size_t k = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
        if (k == n) continue;
        const Token& tok = tokens_[k];
        switch (tok.op) {
          case Op::kChar:
            if (c == tok.c) set(next, k + 1), any = true;
            break;
          case Op::kAny:
            if (c != '/') set(next, k + 1), any = true;
            break;
          case Op::kSet:
            if (c != '/' && sets_[tok.set].has(c)) set(next, k + 1), any = true;
            break;
          case Op::kStar:
            if (c != '/') set(next, k), any = true;
            break;
          case Op::kStarStar:
            set(next, k), any = true;
            break;
          // Kept apart from `next`, because close() would take the state for a newly entered one
          // and open k + 2.
          case Op::kDirs:
            set(loop, k), any = true;
            break;
        }
      }
    }
    if (!any) return false;
    close(next);
    // Staying in "**/" leads on to its "/", but not past it: only entering
    // it matches no directory.
    for (size_t w = 0; w < words; ++w) {
      for (uint64_t bits = loop[w]; bits != 0; bits &= bits - 1) {
        const size_t k = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
        set(next, k);
        set(next, k + 1);
      }
      loop[w] = 0;
    }
    std::swap(cur, next);
  }
  return has(cur, n);
}

}  // namespace torvane
