/*
 * Checks the glob matcher, and the ignore rules built on it, by tables of cases. Each row is
 * compiled or parsed afresh, so rows do not depend on their order.
 */
#include "engine/walk/glob.h"

#include <gtest/gtest.h>

#include "engine/walk/ignore_rules.h"

namespace torvane {
namespace {

struct GlobCase {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(Glob, MatchesAsGitsWildmatchDoes) {
  // The rows cover the different shapes: "foo" is a literal, "a*" a prefix, "*.py" a suffix, and
  // "f1?.txt" has fixed ends around a scan. "k*.log" on "k.lo" fails on length alone: the text has
  // 4 characters, while the ends "k" and ".log" need 5.
  const GlobCase cases[] = {
      {"foo", "foo", true},
      {"foo", "fo", false},
      {"*.py", "a.py", true},
      {"*.py", "d/a.py", false},  // "*" stops at "/"
      {"a*", "abc", true},
      {"a*", "a/b", false},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"a?b", "a/b", false},
      {"[ab]c", "bc", true},
      {"[!ab]c", "bc", false},
      {"[^ab]c", "xc", true},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[]]", "]", true},
      {"[!]]", "a", true},
      {"[a/]b", "/b", false},  // a set never matches "/"
      {"[[:digit:]]x", "7x", true},
      {"[[:alpha:]]x", "7x", false},
      {"[x-]", "-", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"**", "a/b/c", true},
      {"**/x", "x", true},
      {"**/x", "a/b/x", true},
      {"**/x", "ax", false},
      {"a/**", "a/b/c", true},
      {"a/**", "a", false},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "a/xb", false},
      {"a**b", "a/b", false},  // "**" not between slashes is "*"
      {"a**b", "axxb", true},
      {"f1?.txt", "f12.txt", true},   // fixed ends around the scan
      {"f1?.txt", "f12.txz", false},
      {"k*.log", "k.lo", false},
      {"**/r9/**", "r9/x", true},
      {"**/**/**/**/**/**/**/**/**/**/x", "a/b/c/d/e/f/g/h/i/j/k/l/m/y", false},
      {"*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const GlobCase& c : cases) {
    std::string err;
    Glob g;
    // ASSERT leaves the test here, as the match below means nothing without a compiled glob; the
    // EXPECT after it lets later rows run.
    ASSERT_TRUE(Glob::compile(c.pattern, g, err)) << c.pattern << ": " << err;
    EXPECT_EQ(g.matches(c.text), c.matches) << c.pattern << " on " << c.text;
  }
}

TEST(Glob, RefusesMalformedPatterns) {
  // One pattern for each error that compile() reports, plus "[!", where the pattern ends before a
  // member is read.
  for (const char* p : {"[ab", "a\\", "[[:nope:]]", "[!"}) {
    std::string err;
    Glob g;
    EXPECT_FALSE(Glob::compile(p, g, err)) << p;
    EXPECT_NE(err.find("bad glob"), std::string::npos) << err;
  }
}

// `rules` is the text of a whole ignore file, line feeds included, so the rows exercise the line
// splitting too.
struct RuleCase {
  const char* rules;
  const char* path;
  bool is_dir;
  IgnoreVerdict verdict;
};

TEST(IgnoreRules, FollowGitsRules) {
  using V = IgnoreVerdict;
  const RuleCase cases[] = {
      {"*.log\n", "a/b/x.log", false, V::kIgnored},
      {"*.log\n!keep.log\n", "d/keep.log", false, V::kKept},
      {"!keep.log\n*.log\n", "d/keep.log", false, V::kIgnored},  // last wins
      {"build/\n", "build", true, V::kIgnored},
      {"build/\n", "build", false, V::kNone},  // directories only
      {"/top\n", "top", false, V::kIgnored},
      {"/top\n", "d/top", false, V::kNone},  // anchored
      {"d/x\n", "d/x", false, V::kIgnored},
      {"d/x\n", "e/d/x", false, V::kNone},  // a middle "/" anchors too
      {"# comment\n\n", "# comment", false, V::kNone},
      {"\\#hash\n", "#hash", false, V::kIgnored},
      {"\\!bang\n", "!bang", false, V::kIgnored},
      {"trail   \n", "trail", false, V::kIgnored},
      {"trail\\ \n", "trail ", false, V::kIgnored},
      {"crlf\r\n", "crlf", false, V::kIgnored},
      {"\xEF\xBB\xBF" "bom\n", "bom", false, V::kIgnored},
      {"[unclosed\nok\n", "ok", false, V::kIgnored},
      {"a**/b\n", "a/x/b", false, V::kIgnored},  // git's literal-prefix rule
      {"doc/**/*.txt\n", "doc/a/b.txt", false, V::kIgnored},
      {"no-newline", "no-newline", false, V::kIgnored},
  };
  for (const RuleCase& c : cases) {
    EXPECT_EQ(IgnoreRules::parse(c.rules).match(c.path, c.is_dir), c.verdict)
        << c.rules << " on " << c.path;
  }
}

}  // namespace
}  // namespace torvane
