/*
 * Checks text replacement from the inside out: expanding a template for one match, rewriting one
 * line, then planning over files on disk. The first two levels run tables of rows through a
 * compiled Regex. The file level goes through a fixture that owns a temporary directory; its tests
 * put files there and compare the returned plans with exact content, counts and diffs. Since
 * planning writes nothing, one test can plan several times over the same file.
 */
#include "engine/edit/replace.h"

#include <gtest/gtest.h>

#include "engine/match/compile.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

using testing::TempDir;
using testing::write_bytes;

TEST(ExpandRepl, Table) {
  // Templates are C++ literals, so "\\2" reaches expand_repl as a backslash and a digit. Escapes
  // are taken from left to right: in "\\\\1" the two backslashes become one and the 1 stays a
  // plain digit, giving "\\1". Two digits are taken together even when that group is absent, so
  // "\\10" gives nothing here rather than "key0".
  struct Case {
    const char* pattern;
    const char* subject;
    const char* tmpl;
    bool replace_regex;
    const char* want;
  } cases[] = {
      {"(\\w+)=(\\w+)", "key=value", "\\2=\\1", true, "value=key"},
      {"(\\w+)=(\\w+)", "key=value", "\\2=\\1", false, "\\2=\\1"},
      {"(\\w+)=(\\w+)", "key=value", "a\\tb", true, "a\tb"},
      {"(\\w+)=(\\w+)", "key=value", "a\\tb", false, "a\\tb"},
      {"(\\w+)=(\\w+)", "key=value", "a\\nb", true, "a\nb"},
      {"(\\w+)=(\\w+)", "key=value", "cost: $5", true, "cost: $5"},
      {"(\\w+)=(\\w+)", "key=value", "cost: $5", false, "cost: $5"},
      {"(\\w+)=(\\w+)", "key=value", "$1 $$ $&", true, "$1 $$ $&"},
      {"(\\w+)=(\\w+)", "key=value", "end\\", true, "end\\"},
      {"(\\w+)=(\\w+)", "key=value", "\\0", true, "\\0"},
      {"(\\w+)=(\\w+)", "key=value", "\\\\1", true, "\\1"},
      {"(\\w+)=(\\w+)", "key=value", "\\x\\$", true, "\\x\\$"},
      {"(\\w+)=(\\w+)", "key=value", "\\1\\2", true, "keyvalue"},
      {"(\\w+)=(\\w+)", "key=value", "\\1-\\3", true, "key-"},  // no group 3
      {"(\\w+)=(\\w+)", "key=value", "\\10", true, ""},  // group 10, absent
      {"(\\w+)=(\\w+)", "key=value", "\\1x", true, "keyx"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", "\\10|\\1|\\1\\0", true,
       "j|a|a\\0"},
      {"(a)|(b)", "b", "[\\1][\\2]", true, "[][b]"},  // group 1 took no part
      // Group 1, cleared by the failed look-ahead, matches empty in \1a.
      {"(?!()a)x|\\1a", "a", "<\\1>", true, "<>"},
      {"", "", "", true, ""},
  };
  for (const Case& c : cases) {
    const Regex re = Regex::compile(c.pattern, false);
    Match m;
    // Must be fatal, because the expansion below reads the groups that this search stores in `m`;
    // a row that fails to match ends the whole test.
    ASSERT_EQ(re.search(c.subject, 0, &m), MatchStatus::kMatch) << c.pattern;
    EXPECT_EQ(expand_repl(c.tmpl, c.subject, m, c.replace_regex), c.want)
        << c.tmpl << " (replace_regex=" << c.replace_regex << ")";
  }
}

TEST(RewriteLine, Table) {
  // For "x*" on "ab", empty matches at 0, 1 and 2 each give "-", with "a" and "b" copied between
  // them: "-a-b-", count 3. "^a" on "aaa" replaces once, because later searches still see the text
  // before them.
  struct Case {
    const char* pattern;
    const char* line;
    const char* tmpl;  // null: each match is kept as it is
    const char* want;
    int32_t count;
  } cases[] = {
      {"x*", "ab", "-", "-a-b-", 3},
      {"", "ab", "-", "-a-b-", 3},
      {"", "", "-", "-", 1},
      {"a", "", "-", "", 0},
      {"^a", "aaa", "b", "baa", 1},
      {"\\bfoo", "foofoo", "x", "xfoo", 1},
      {"\\Bb", "bb", "x", "bx", 1},  // the passed text is context for \B
      {"$", "ab", "!", "ab!", 1},
      {"a", "banana", "o", "bonono", 3},
      {"(\\d)", "a1b2", "<\\1>", "a<1>b<2>", 2},
      {"a|", "ba", "-", "-b--", 3},  // empty at 0, "a" at 1, empty at the end
      {"a", "a\r", "b", "b\r", 1},
      {"x*", "ab", nullptr, "ab", 3},
      {"o", "foo", nullptr, "foo", 2},
  };
  for (const Case& c : cases) {
    const Regex re = Regex::compile(c.pattern, false);
    // A std::string cannot be built from a null pointer, so a null row gets an unused empty string
    // here and passes nullptr below. The two differ: an empty template deletes matches, a null one
    // keeps them.
    const std::string tmpl = c.tmpl ? c.tmpl : "";
    const Rewrite r = rewrite_line(c.line, re, c.tmpl ? &tmpl : nullptr, true);
    EXPECT_EQ(r.text, c.want) << c.pattern << " on " << c.line;
    EXPECT_EQ(r.count, c.count) << c.pattern << " on " << c.line;
    EXPECT_FALSE(r.limit);
  }
}

class PlanReplaceTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs without its directory.
  void SetUp() override { ASSERT_TRUE(tmp_.ok()); }
  // Creates parent directories so that names like "a/one.txt" work, and returns the native path,
  // which tests compare with Plan::path and the diff headers.
  std::string put(const std::string& name, const std::string& content) {
    const auto p = tmp_ / name;
    std::filesystem::create_directories(p.parent_path());
    write_bytes(p, content);
    return p.native();
  }
  std::vector<Plan> plan(const std::string& find, const std::string& repl,
                         const Opts& opts = Opts{}) {
    // Starts non-empty so that the check below proves a successful call clears `err`.
    std::string err = "stale";
    auto plans = plan_replace(tmp_.path().native(), find, repl, opts, err);
    EXPECT_EQ(err, "");
    return plans;
  }
  TempDir tmp_;
};

TEST_F(PlanReplaceTest, PlansOnlyChangedFilesInWalkOrderWithPreview) {
  const std::string a =
      put("a/one.txt", "keep\nfoo bar foo\nkeep\nkeep\nx foo\n");
  put("b.txt", "nothing here\n");
  const std::string c = put("c.txt", "foo\n");
  // The explicit length keeps the NUL byte, which a plain literal would lose. This file and the
  // hidden one contain "foo" too, yet neither gets a plan under default options.
  put("bin.dat", std::string("foo\0", 4));
  put(".hidden", "foo\n");
  const auto plans = plan("foo", "baz");
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_EQ(plans[0].path, a);
  EXPECT_EQ(plans[0].count, 3);
  EXPECT_EQ(plans[0].new_content, "keep\nbaz bar baz\nkeep\nkeep\nx baz\n");
  // Each changed line has its own header with a line number counted from 1; unchanged lines are
  // left out.
  EXPECT_EQ(plans[0].diff, "--- " + a +
                               ":2\n- foo bar foo\n+ baz bar baz\n--- " + a +
                               ":5\n- x foo\n+ x baz\n");
  EXPECT_EQ(plans[1].path, c);
  EXPECT_EQ(plans[1].new_content, "baz\n");
}

// Lines are split at the line feed alone, so the carriage return belongs to the line's text and
// passes through the rewrite.
TEST_F(PlanReplaceTest, CarriageReturnsStayInContentAndPreview) {
  const std::string p = put("w.txt", "a1\r\nb\r\na2\r\n");
  const auto plans = plan("a(\\d)", "A\\1");
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].new_content, "A1\r\nb\r\nA2\r\n");
  EXPECT_EQ(plans[0].diff, "--- " + p + ":1\n- a1\r\n+ A1\r\n--- " + p +
                               ":3\n- a2\r\n+ A2\r\n");
}

TEST_F(PlanReplaceTest, MissingFinalLineFeedIsAddedEvenWithoutTextChange) {
  put("f.txt", "foo");
  auto plans = plan("foo", "foo");
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].count, 1);
  // The lines read the same before and after, so there is nothing to show; the plan exists only
  // because the content grows from three bytes to four.
  EXPECT_EQ(plans[0].diff, "");
  EXPECT_EQ(plans[0].new_content, "foo\n");
  // The rewritten last line gets its own line feed after any in the template.
  plans = plan("foo", "x\\n");
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].new_content, "x\n\n");
  // Deleting the whole content still leaves the line's line feed.
  plans = plan("foo", "");
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].new_content, "\n");
}

TEST_F(PlanReplaceTest, MatchesThatChangeNothingGiveNoPlan) {
  put("same.txt", "a b a\n");
  EXPECT_TRUE(plan("a", "a").empty());
  EXPECT_TRUE(plan("zzz", "y").empty());
}

TEST_F(PlanReplaceTest, EmptyMatchesCountAndEmptyLinesAreLines) {
  put("e.txt", "ab\n\nc");
  const auto plans = plan("x*", "-");
  ASSERT_EQ(plans.size(), 1u);
  // One term per line: "ab" matches at three positions, the empty line at one, and "c" at two.
  EXPECT_EQ(plans[0].count, 3 + 1 + 2);
  EXPECT_EQ(plans[0].new_content, "-a-b-\n-\n-c-\n");
}

TEST_F(PlanReplaceTest, LiteralModesAndSingleFileRoot) {
  // With both regex options off, the dot matches only itself, so "aXb" stays, and the template's
  // backslash, digit and "$" are inserted as written.
  const std::string p = put("lit.txt", "a.b aXb\n");
  Opts opts;
  opts.find_regex = false;
  opts.replace_regex = false;
  std::string err;
  const auto plans = plan_replace(p, "a.b", "\\1$", opts, err);
  EXPECT_EQ(err, "");
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].path, p);
  EXPECT_EQ(plans[0].count, 1);
  EXPECT_EQ(plans[0].new_content, "\\1$ aXb\n");
}

TEST_F(PlanReplaceTest, BadPatternSetsErrorAndPlansNothing) {
  // The file holds the pattern's own text, so falling back to a literal search would produce a
  // plan and fail the test.
  put("x.txt", "(\n");
  std::string err;
  const auto plans = plan_replace(tmp_.path().native(), "(", "y", Opts{}, err);
  EXPECT_TRUE(plans.empty());
  EXPECT_EQ(err.rfind("bad regex: ", 0), 0u) << err;
}

}  // namespace
}  // namespace torvane
