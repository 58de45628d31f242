/*
 * Checks the named patterns that constructs_for hands out for each language, from the outside in:
 * first which names a language gets, then whether the patterns compile, and last what they match.
 * The compile and match tests go through compile_find, so a pattern is tried with the same Opts a
 * search carries. The last test runs from a table that gives a pattern one line to find and one to
 * pass over, and first_match reduces each search to the matched text so that the two can be
 * compared exactly.
 */
#include "engine/match/constructs.h"

#include <optional>

#include <gtest/gtest.h>

#include "engine/match/compile.h"
#include "engine/walk/langs.h"

namespace torvane {
namespace {

// The map is walked in key order, so the names come out sorted, and an expected list has to be
// written in alphabetical order.
std::vector<std::string> names_of(const std::map<std::string, std::string>& m) {
  std::vector<std::string> out;
  for (const auto& [name, pattern] : m) out.push_back(name);
  return out;
}

TEST(Constructs, SetsPerLanguage) {
  // The set for "(any)" is the yardstick for the languages compared below.
  const auto general = constructs_for("(any)");
  EXPECT_EQ(names_of(general),
            (std::vector<std::string>{"call", "class", "comment", "else",
                                      "email", "for", "function", "if",
                                      "import", "number", "return", "string",
                                      "todo", "url", "while"}));
  // The empty name, a made-up language and "python" in lower case all get the general set, so
  // names are matched with their case and an unknown one is no error.
  for (const char* lang : {"", "C", "Go", "Java", "Klingon", "python"}) {
    EXPECT_EQ(constructs_for(lang), general) << lang;
  }
  const struct {
    const char* lang;
    size_t size;
  } sizes[] = {{"HTML", 27}, {"XML", 27}, {"Python", 20},
               {"Rust", 18}, {"SQL", 19}, {"CSS", 18}};
  // The sizes fit the 15 general names plus a language's own: Python's 20 are those and decorator,
  // lambda, with, try and except. Its function pattern takes the place of the general one under
  // the same name and so adds nothing to the count. A construct added to a language has to be
  // counted here.
  for (const auto& s : sizes) {
    EXPECT_EQ(constructs_for(s.lang).size(), s.size) << s.lang;
  }
  EXPECT_EQ(constructs_for("HTML"), constructs_for("XML"));
  EXPECT_EQ(constructs_for("HTML").count("div"), 1u);
  // These pin the pattern text itself, so even a rewrite that matches the same lines fails here.
  EXPECT_EQ(constructs_for("Python").at("function"),
            R"re(^\s*(?:async\s+)?def\s+[A-Za-z_]\w*\s*\()re");
  EXPECT_EQ(constructs_for("Rust").at("function"),
            R"re(\bfn\s+[A-Za-z_]\w*\s*\()re");
}

// Every pattern of every language compiles, with and without case.
TEST(Constructs, EveryPatternCompiles) {
  // LANGS supplies the other names, so a language added there is covered without a change here,
  // while the general set is tried whatever LANGS holds.
  std::vector<std::string> langs = {"(any)"};
  for (const auto& row : LANGS) langs.push_back(row.name);
  for (const auto& lang : langs) {
    for (const auto& [name, pattern] : constructs_for(lang)) {
      for (bool cs : {true, false}) {
        Opts opts;
        opts.find_regex = true;
        opts.case_sensitive = cs;
        // An expectation rather than an assertion, so one run reports every pattern that fails,
        // each with its language and name.
        EXPECT_NO_THROW(compile_find(pattern, opts))
            << lang << " " << name << " " << pattern;
      }
    }
  }
}

// The text of the first match of `pattern` in `line`, or nothing.
std::optional<std::string> first_match(const std::string& pattern,
                                       const std::string& line) {
  // The default options are a case-sensitive regex without whole-word wrapping, so the pattern
  // runs just as the table of constructs spells it.
  Opts opts;
  Match m;
  // Any status other than a match gives nothing, a search stopped at a limit included.
  if (compile_find(pattern, opts).search(line, 0, &m) != MatchStatus::kMatch) {
    return std::nullopt;
  }
  // The search began at 0, so the offsets count from the start of the line: in "  if (x) {" the
  // match runs from 2 to 6, which cuts out "if (".
  return line.substr(m.start(), m.end() - m.start());
}

// Each construct finds what it is named for, covering exactly the expected
// text, and passes over a near miss; this catches a pattern that lost or
// gained a character (one that changes what it matches).
TEST(Constructs, EachFindsItsConstruct) {
  const struct {
    // "C" stands for the general set here, as SetsPerLanguage shows the two to be equal.
    const char* lang;
    // A name may come up in several rows, each trying another shape of the construct, such as a
    // string in double and in single quotes.
    const char* name;
    const char* line;
    const char* found;  // the first match in `line`
    // The pattern must match nowhere in this line, not just at its start: "awhile" would be found
    // at its second letter if the pattern for while did not ask for a word start.
    const char* miss;
  } cases[] = {
      {"C", "if", "  if (x) {", "if (", "  iffy(x)"},
      {"C", "else", "} else {", "else", "elsewhere"},
      {"C", "for", "for(;;)", "for(", "format(x)"},
      {"C", "while", "while (1)", "while (", "awhile"},
      {"Go", "function", "func main() {", "func main(", "funcmain()"},
      {"C", "class", "struct Point {", "struct Point", "struct {"},
      {"C", "import", "  #include <stdio.h>", "  #include <stdio.h>",
       "x = 1; // include"},
      {"Python", "import", "import os", "import os", "x.import(y)"},
      {"C", "comment", "x = 1; // note", "; // note", "x = 1"},
      {"C", "string", R"(s = "a\"b" + t)", R"("a\"b")", "s = a"},
      {"C", "string", "c = 'x' + 'y'", "'x'", "c = x"},
      {"C", "todo", "// TODO: fix", "TODO: fix", "// todos"},
      {"C", "return", "return x;", "return x;", "returns"},
      {"C", "call", "printf(x)", "printf(", "1 + (x)"},
      {"C", "number", "x = 3.25", "3.25", "x = y"},
      {"C", "url", "see https://example.org/a?b=c and more",
       "https://example.org/a?b=c", "see http:/x"},
      {"C", "email", "mail a.b+c@ex-ample.org now", "a.b+c@ex-ample.org",
       "mail a.b@localhost"},
      {"HTML", "tag", "<my-tag class=x> text", "<my-tag class=x>", "a < b"},
      {"HTML", "div", R"(<div class="x">)", R"(<div class="x">)",
       "<divider>"},
      {"HTML", "a-link", R"(<a class="c" href="/x">go)",
       R"(<a class="c" href="/x">)", "<a name=x>"},
      {"HTML", "img", R"(<img src="x.png"> b)", R"(<img src="x.png">)",
       "<img>"},
      {"HTML", "script", "<script>", "<script>", "<scripts>"},
      {"HTML", "form", R"(<form action="/">)", R"(<form action="/">)",
       "<formal>"},
      {"HTML", "input", "<input type=text> b", "<input type=text>",
       "<input>"},
      {"HTML", "button", "</button>", "</button>", "<buttons>"},
      {"HTML", "heading", "<h2 id=t>x", "<h2 id=t>", "<h7>"},
      {"HTML", "attribute", R"(<p data-x = "1">)", R"(data-x = "1")",
       "<p data-x=1>"},
      {"HTML", "id", R"(<p id="main">)", R"(id="main")", "<p pid=main>"},
      {"HTML", "class-attr", R"(<p class="a b">)", R"(class="a b")",
       "<p class=a>"},
      {"Python", "function", "    async def run(self):",
       "    async def run(", "undef run()"},
      {"Python", "decorator", "  @property", "  @property", "a @ b"},
      {"Python", "decorator", "@app.route(x)", "@app.route(x)", "x = a@b"},
      {"Python", "lambda", "f = lambda x: x", "lambda x:", "lambdas = 1"},
      {"Python", "with", "  with open(p) as f:", "  with open(p) as f:",
       "with open(p) as f: x"},
      {"Python", "with", "with a:", "with a:", "x = with y:"},
      {"Python", "try", "  try:", "  try:", "retry:"},
      {"Python", "except", "  except ValueError as e:",
       "  except ValueError as e:", "exception:"},
      {"Python", "except", "except:", "except:", "except ValueError: x"},
      {"Python", "except", "except:", "except:", "x.except y:"},
      {"Rust", "function", "pub fn new() -> Self {", "fn new(", "pub fn() {"},
      {"Rust", "impl", "impl<T> Trait for", "impl<T> Trait", "implement x"},
      {"Rust", "macro", "println!(\"x\")", "println!(", "a != b"},
      {"Rust", "let", "let mut x = 1;", "let mut x", "letter"},
      {"SQL", "select", "SELECT a FROM t", "SELECT a FROM t", "selected"},
      {"SQL", "insert", "INSERT  INTO t", "INSERT  INTO t", "INSERT t"},
      {"SQL", "join", "LEFT JOIN u", "JOIN u", "JOINED"},
      {"SQL", "where", "WHERE a = 1", "WHERE a = 1", "ELSEWHERE"},
      {"CSS", "property", "  color: red; x", "  color: red;", "  color: red"},
      {"CSS", "property", "margin:0;", "margin:0;", "a { color: red; }"},
      {"CSS", "media", "@media screen { a", "@media screen {", "@mediax {"},
      {"CSS", "color", "color: #a0b1c2;", "#a0b1c2", "color: #ab;"},
  };
  for (const auto& c : cases) {
    // A local copy, which has to outlive the reference into it taken below.
    const auto set = constructs_for(c.lang);
    // at() throws for a name that is absent, so this stops the test first, with a message that
    // names the row.
    ASSERT_EQ(set.count(c.name), 1u) << c.lang << " " << c.name;
    const std::string& pattern = set.at(c.name);
    // The expected text is wrapped in an optional so that no match at all stays distinct from a
    // match of empty text.
    EXPECT_EQ(first_match(pattern, c.line), std::optional<std::string>(c.found))
        << c.name << " on " << c.line;
    EXPECT_EQ(first_match(pattern, c.miss), std::nullopt)
        << c.name << " on " << c.miss;
  }
}

}  // namespace
}  // namespace torvane
