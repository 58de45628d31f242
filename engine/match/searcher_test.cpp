/*
 * Checks the search of a whole content as one buffer against slower ways of finding the same
 * lines. Generators with fixed seeds build contents, one helper collects what
 * for_each_matching_line reports, and another cuts out and searches each line by itself; the two
 * lists of line numbers and texts must be equal in both line forms. One test adds std::regex as a
 * second opinion, and another compares a pattern with a variant that has no required literals.
 * Small fixed cases cover line ends, stopping early and the matcher's resource limit.
 */
#include "engine/match/searcher.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace torvane {
namespace {

using Lines = std::vector<std::pair<int32_t, std::string>>;

// The visitor never stops the search, so the result covers the whole content. Lines on which the
// matcher hit its limit are dropped unless the caller passes `limits`.
Lines found_by_searcher(std::string_view content, const Regex& re,
                        LineForm form, std::vector<int32_t>* limits = nullptr) {
  Lines out;
  for_each_matching_line(
      content, re, form,
      [&](int32_t line, std::string_view text) {
        // Lines kept as they are come as views into the content itself.
        if (form == LineForm::kKeepCR) {
          EXPECT_GE(text.data(), content.data());
          EXPECT_LE(text.data() + text.size(), content.data() + content.size());
        }
        // The text must be copied: with kStripCR it can point into a buffer local to
        // for_each_matching_line, which is gone when that call returns.
        out.emplace_back(line, std::string(text));
        return true;
      },
      [&](int32_t line) {
        if (limits != nullptr) limits->push_back(line);
      });
  return out;
}

// The reference: every line cut out and searched on its own.
Lines found_line_by_line(std::string_view content, const Regex& re,
                         LineForm form) {
  Lines out;
  size_t pos = 0;
  int32_t number = 0;
  Match m;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string_view::npos) end = content.size();
    std::string_view text = content.substr(pos, end - pos);
    ++number;
    // Only one carriage return goes, so "a\r\r" is searched as "a\r". A line of a single "\r"
    // becomes empty but has already been counted and is still searched.
    if (form == LineForm::kStripCR && !text.empty() && text.back() == '\r')
      text.remove_suffix(1);
    // A search that hits the resource limit counts as no match here, so this reference cannot tell
    // the two apart.
    if (re.search(text, 0, &m) == MatchStatus::kMatch)
      out.emplace_back(number, std::string(text));
    pos = end + 1;
  }
  return out;
}

std::string random_content(std::mt19937& rng) {
  // A lone carriage return is listed twice to make it more frequent, and "a\rb" puts one where it
  // does not end the line, so it has to survive kStripCR.
  static const char* const kPieces[] = {
      "foo", "Foo", "FOO", "bar", "x", " ", "\t", "\r", "\r", "_", "-",
      "foobar", "bar foo", "a\rb", "9", ".", "é"};
  std::uniform_int_distribution<int> lines(0, 12), pieces(0, 5),
      piece(0, sizeof kPieces / sizeof kPieces[0] - 1), coin(0, 1);
  std::string content;
  const int n = lines(rng);
  for (int i = 0; i < n; ++i) {
    const int k = pieces(rng);
    for (int j = 0; j < k; ++j) content += kPieces[piece(rng)];
    // Every line but the last gets its line feed; the last gets one half of the time, so contents
    // with an unfinished final line occur too.
    if (i + 1 < n || coin(rng) == 1) content += '\n';
  }
  return content;
}

// Up to 30 lines of up to 6 of `pieces` each, every line ended.
template <size_t N>
std::string random_lines(std::mt19937& rng, const char* const (&pieces)[N]) {
  std::uniform_int_distribution<int> lines(0, 30), count(0, 6);
  std::uniform_int_distribution<size_t> piece(0, N - 1);
  std::string content;
  // The count is drawn once, in the initialiser; drawn in the condition, it would change on every
  // pass. The inner loop does the same.
  for (int i = 0, n = lines(rng); i < n; ++i) {
    for (int j = 0, k = count(rng); j < k; ++j) content += pieces[piece(rng)];
    content += '\n';
  }
  return content;
}

TEST(Searcher, SameLinesAsSearchingEachLineOnItsOwn) {
  struct Pattern {
    const char* text;
    bool icase;
  } const patterns[] = {
      {"foo", false},       {"FOO", true},        {"", false},
      {"^", false},         {"$", false},         {"^$", false},
      {"^foo", false},      {"foo$", false},      {"\\r$", false},
      {"^\\r", false},      {"\\bfoo\\b", false}, {"\\Bar\\b", false},
      {"[^x]", false},      {"[^x]+$", false},    {"\\s", false},
      {"\\s$", false},      {"\\S\\s*$", false},  {"\\W", false},
      {"\\D+$", false},     {"foo(?=bar)", false}, {"foo(?!bar)", false},
      {"x(?![^y])", false}, {"(?!.)", false},     {"foo|bar|x", false},
      {"(foo|x)\\1", false}, {".$", false},       {"^.?$", false},
      {"[\\s\\S]$", false}, {"\\n", false},       {"[^]", false},
      {"[\\n]", false},     {"^\\s*$", false},    {"b\\r?$", true},
  };
  // Compiled once and reused in all rounds; compiled[i] belongs to patterns[i], which the loop
  // below relies on.
  std::vector<Regex> compiled;
  for (const Pattern& p : patterns)
    compiled.push_back(Regex::compile(p.text, p.icase));
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    const std::string content = random_content(rng);
    for (size_t i = 0; i < compiled.size(); ++i) {
      const Pattern& p = patterns[i];
      const Regex& re = compiled[i];
      for (LineForm form : {LineForm::kKeepCR, LineForm::kStripCR}) {
        EXPECT_EQ(found_by_searcher(content, re, form),
                  found_line_by_line(content, re, form))
            << "pattern /" << p.text << "/ form "
            << (form == LineForm::kKeepCR ? "keep" : "strip") << " content \""
            << content << "\"";
      }
    }
  }
}

// Patterns that the prefilter serves (alternations of literals, literals
// without regard to case, literals beside classes and repeats) on lines full
// of near misses: the lines found are those a line-by-line match finds.
TEST(Searcher, PrefilteredPatternsFindTheSameLines) {
  static const char* const kPieces[] = {
      "getValue", "setvalue", "GETVALUE", "getVal", "etValue", "deprecated",
      "deprecate", "obsolete", "Obsolete", "legacy", "legac", "thread_local",
      "THREAD_LOCAL", "thread-local", "Error", "error", "class", "clas",
      "malloc", "calloc", "alloc", " ", "\r", "_", "x9y", "AB12cd", "\t"};
  struct Pattern {
    const char* text;
    bool icase;
  } const patterns[] = {
      {"deprecated|obsolete|legacy", false},
      {"deprecated|obsolete|legacy", true},
      {"(get|set)Value", false},
      {"(get|set)Value", true},
      {"thread_local", true},
      {"\\b(?:malloc|calloc)\\b", false},
      {"class\\s+\\w+Error\\b", false},
      {"[cm]alloc+", false},
      {"(?:get|set)Val(ue)?", false},
      {"^(legacy|obsolete)$", false},
      {"(ob|de)(solete|precated)", true},
      {"Error(?=x)|clas+", false},
      {"\\w+_local", true},
      {"a(lloc|ll)+", false},
      {"(c|m)alloc\\1", false},
  };
  std::mt19937 rng(18);
  for (const Pattern& p : patterns) {
    const Regex re = Regex::compile(p.text, p.icase);
    // The line-by-line reference uses the same Regex class, so a pattern given the wrong meaning
    // there could agree with itself. std::regex is a separate implementation and would show the
    // difference.
    const std::regex reference(p.text, p.icase ? std::regex::ECMAScript |
                                                     std::regex::icase
                                               : std::regex::ECMAScript);
    for (int round = 0; round < 200; ++round) {
      const std::string content = random_lines(rng, kPieces);
      for (LineForm form : {LineForm::kKeepCR, LineForm::kStripCR}) {
        const Lines found = found_by_searcher(content, re, form);
        // An assertion that ends the test at the first difference, since one mistake would
        // otherwise be reported for many of the random contents.
        ASSERT_EQ(found, found_line_by_line(content, re, form))
            << "/" << p.text << "/ on \"" << content << "\"";
        Lines by_std;
        int32_t n = 0;
        // The empty pattern matches every line, so this call serves to list all lines in the given
        // form, and counting them in n gives their line numbers.
        for (const Lines::value_type& line :
             found_line_by_line(content, Regex::compile("", false), form)) {
          ++n;
          if (std::regex_search(line.second, reference))
            by_std.emplace_back(n, line.second);
        }
        ASSERT_EQ(found, by_std) << "/" << p.text << "/ on \"" << content << "\"";
      }
    }
  }
}

TEST(Searcher, LineEdges) {
  struct Case {
    const char* content;
    const char* pattern;
    LineForm form;
    Lines want;
  } const cases[] = {
      {"", "", LineForm::kKeepCR, {}},
      {"\n", "", LineForm::kKeepCR, {{1, ""}}},
      {"a\n", "^$", LineForm::kKeepCR, {}},
      {"a\n\nb", "^$", LineForm::kKeepCR, {{2, ""}}},
      {"a\r\nb", "a$", LineForm::kKeepCR, {}},
      {"a\r\nb", "a$", LineForm::kStripCR, {{1, "a"}}},
      {"a\r\nb\r", "\\r", LineForm::kKeepCR, {{1, "a\r"}, {2, "b\r"}}},
      {"a\r\nb\r", "\\r", LineForm::kStripCR, {}},
      {"x\n\r", "^$", LineForm::kStripCR, {{2, ""}}},
      {"x\n\r", "^$", LineForm::kKeepCR, {}},
      {"\r", "^$", LineForm::kStripCR, {{1, ""}}},
      {"a\r\r\n", "\\r$", LineForm::kStripCR, {{1, "a\r"}}},
      {"foo foo\nbar\nfoo", "foo", LineForm::kKeepCR, {{1, "foo foo"}, {3, "foo"}}},
  };
  for (const Case& c : cases) {
    const Regex re = Regex::compile(c.pattern, false);
    EXPECT_EQ(found_by_searcher(c.content, re, c.form), c.want)
        << "/" << c.pattern << "/ on \"" << c.content << "\"";
  }
}

// The content has carriage returns, so kStripCR searches a stripped copy while kKeepCR searches
// the content directly; the visitor's false has to come back through both paths.
TEST(Searcher, StopsWhenTheVisitorSaysSo) {
  const Regex re = Regex::compile("x", false);
  for (LineForm form : {LineForm::kKeepCR, LineForm::kStripCR}) {
    std::vector<int32_t> seen;
    const bool done = for_each_matching_line(
        "x\r\nx\r\nx\r\n", re, form,
        [&](int32_t line, std::string_view) {
          seen.push_back(line);
          return line < 2;
        },
        [](int32_t) {});
    EXPECT_FALSE(done);
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));
  }
}

TEST(Searcher, ReportsTheLineWhereTheMatcherGaveUp) {
  // Nested quantifiers over a run of word characters that cannot reach the
  // line end backtrack exponentially; only the middle line is that hard.
  const Regex re = Regex::compile("^(\\w+\\s?)*$", false);
  // The "!" is neither a word character nor white space, so no way of splitting the 2000 letters
  // among the repeats reaches the line end.
  const std::string hard = std::string(2000, 'a') + "!";
  const std::string content = "ac\n" + hard + "\nc\n";
  for (LineForm form : {LineForm::kKeepCR, LineForm::kStripCR}) {
    std::vector<int32_t> limits;
    const Lines lines = found_by_searcher(content, re, form, &limits);
    EXPECT_EQ(lines, (Lines{{1, "ac"}, {3, "c"}}));
    EXPECT_EQ(limits, (std::vector<int32_t>{2}));
  }
}

// The same in UTF-8 text, where case folding is Unicode's: the lines found
// through the prefilter and the literal search are those the matcher finds
// on each line with neither (the pattern joined with a branch that matches
// nothing and holds no literal).
TEST(Searcher, PrefilteredPatternsFindTheSameLinesInUtf8) {
  static const char* const kPieces[] = {
      "\u00e9cole", "\u00c9COLE", "Ecole", "ecole", "caf\u00e9", "CAF\u00c9", "cafe",
      "na\u00efve", "NA\u00cfVE", "naive", "class", "\u212alass", "cla\u017f\u017f",
      "CLASS", "static", "\u017ftatic", "STATIC", "\u4e2d\u6587", "\U0001f600", " ", "_",
      "\r", "e\u0301cole", "\u00e9"};
  struct Pattern {
    const char* text;
    bool icase;
  } const patterns[] = {
      {"\u00e9cole", true},        {"\u00e9cole", false},
      {"caf\u00e9|na\u00efve", true}, {"caf\u00e9|na\u00efve", false},
      {"class", true},         {"klass", true},
      {"static", true},        {"\\bstatic\\b", true},
      {"[\u00e9]cole", true},      {"caf.", true},
      {"(?:caf|na)\u00e9", true},  {"\U0001f600", false},
      {"\\u00e9cole", true},      {"\u00c9COLE|CLASS", true},
  };
  std::mt19937 rng(26);
  for (const Pattern& p : patterns) {
    const Regex fast = Regex::compile(p.text, p.icase);
    // Nothing is known of the strings a class matches, so joining it as a branch makes
    // required_literals give up the set for the whole pattern. The group keeps any bar inside the
    // pattern apart from the added one.
    const Regex plain =
        Regex::compile(std::string("(?:") + p.text + ")|[^\\s\\S]", p.icase);
    for (int round = 0; round < 200; ++round) {
      const std::string content = random_lines(rng, kPieces);
      for (LineForm form : {LineForm::kKeepCR, LineForm::kStripCR}) {
        // Both sides call for_text with the same whole content, so whatever it chooses from the
        // text is the same for the buffer search and for the single lines.
        ASSERT_EQ(found_by_searcher(content, fast.for_text(content), form),
                  found_line_by_line(content, plain.for_text(content), form))
            << "/" << p.text << "/" << (p.icase ? "i" : "") << " on \"" << content << "\"";
      }
    }
  }
}

}  // namespace
}  // namespace torvane
