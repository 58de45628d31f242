/*
 * Checks how find text becomes an expression: escaping on its own, then the effect of the regex,
 * case and whole-word options on real searches, and last how a bad pattern is reported, by
 * exception or by message. A default Opts treats the find text as a regex, which several tests
 * rely on.
 */
#include "engine/match/compile.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

TEST(RegexEscape, EscapesExactlyTheFourteenMetacharacters) {
  EXPECT_EQ(regex_escape(".^$|()[]{}*+?\\"),
            "\\.\\^\\$\\|\\(\\)\\[\\]\\{\\}\\*\\+\\?\\\\");
  EXPECT_EQ(regex_escape("a-b/c# d,e=f'\"<>!"), "a-b/c# d,e=f'\"<>!");
  // The four bytes are C3, A9, NUL and x: neither the bytes of a UTF-8 character nor the NUL may
  // be escaped.
  EXPECT_EQ(regex_escape(std::string("\xc3\xa9\0x", 4)),
            std::string("\xc3\xa9\0x", 4));
}

bool finds(const Regex& re, std::string_view line) {
  Match m;
  return re.search(line, 0, &m) == MatchStatus::kMatch;
}

TEST(CompileFind, Table) {
  // With the boundaries on the outer ends only, \bcat|dog\b would find "cat" in "cats" and "dog"
  // in "hotdog"; the rows for those words expect no match.
  struct Case {
    const char* find;
    bool regex, icase, word;
    const char* line;
    bool match;
  } cases[] = {
      {"a.b", false, false, false, "aXb", false},
      {"a.b", false, false, false, "a.b", true},
      {"a.b", true, false, false, "aXb", true},
      {"cat|dog", true, false, true, "hot dog", true},
      {"cat|dog", true, false, true, "dogma", false},
      {"cat|dog", true, false, true, "concat", false},
      // The boundaries hold around the whole alternation, not its ends only.
      {"cat|dog", true, false, true, "cats", false},
      {"cat|dog", true, false, true, "hotdog", false},
      {"(", false, false, false, "f(x)", true},
      {"foo", true, true, false, "FOO", true},
      {"foo", true, false, false, "FOO", false},
      {"^x", true, false, false, "ax", false},
      {"^x", true, false, false, "xa", true},
      {"a$", true, false, false, "ab", false},
      {"a+b", false, false, true, "x a+b y", true},
      {"\\1", false, false, false, "a\\1b", true},
  };
  for (const Case& c : cases) {
    Opts opts;
    opts.find_regex = c.regex;
    // The table states icase, the opposite of the option, so it is inverted here.
    opts.case_sensitive = !c.icase;
    opts.whole_word = c.word;
    EXPECT_EQ(finds(compile_find(c.find, opts), c.line), c.match)
        << c.find << " on " << c.line;
  }
}

TEST(CompileFind, WholeWordKeepsTheUsersGroupNumbers) {
  Opts opts;
  opts.whole_word = true;
  // The whole-word wrapper must not capture, or the user's groups would shift and group 2 would no
  // longer be "value".
  const Regex re = compile_find("(\\w+)=(\\w+)", opts);
  EXPECT_EQ(re.group_count(), 2u);
  Match m;
  ASSERT_EQ(re.search("key=value", 0, &m), MatchStatus::kMatch);
  EXPECT_EQ(m.str("key=value", 2), "value");
}

TEST(CompileFind, BadPatternThrowsButLiteralModeAcceptsIt) {
  Opts opts;
  EXPECT_THROW(compile_find("(", opts), RegexError);
  EXPECT_THROW(compile_find("a[", opts), RegexError);
  // As a literal the bracket is escaped before compiling, so the same text is now accepted.
  opts.find_regex = false;
  EXPECT_NO_THROW(compile_find("a[", opts));
}

TEST(CompileFindOrError, BadPatternBecomesTheMessage) {
  Opts opts;
  std::string err;
  std::optional<Regex> re;
  EXPECT_FALSE(compile_find_or_error("(", opts, re, err));
  EXPECT_FALSE(re.has_value());
  EXPECT_EQ(err.rfind("bad regex: ", 0), 0u) << err;
  // The message must go on after the prefix, so that the user learns what is wrong with the
  // pattern.
  EXPECT_GT(err.size(), std::string("bad regex: ").size());
  // A successful call does not touch err, so the old message has to be cleared before the check
  // for "" below.
  err.clear();
  opts.find_regex = false;
  EXPECT_TRUE(compile_find_or_error("(", opts, re, err));
  EXPECT_TRUE(re.has_value());
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace torvane
