/*
 * Runs a table of patterns through tokenize and required_literals and compares what comes back
 * with an exact list of strings. Both calls get the byte reading and the same case flag, and a
 * pattern without a useful literal expects an empty list.
 */
#include "engine/match/required_literals.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

using Set = std::vector<std::string>;

TEST(RequiredLiterals, EveryMatchHoldsOneOfThem) {
  // Ties go to the set found first: in ab(cd)?ef both "ab" and "ef" are one string of two bytes,
  // and only a strictly better score replaces the earlier one.
  const struct {
    const char* pattern;
    bool icase;
    // The result is copied out of a std::set and vectors compare in order, so an entry listed out
    // of order would fail even with the right strings.
    Set want;  // sorted
  } cases[] = {
      {"deprecated|obsolete|legacy", false, {"deprecated", "legacy", "obsolete"}},
      {"(get|set)Value", false, {"getValue", "setValue"}},
      {"(?:get|set)Value", true, {"getvalue", "setvalue"}},
      {"Thread_Local", true, {"thread_local"}},
      {"\\b(?:foo|bar)\\b", false, {"bar", "foo"}},
      {"class\\s+\\w+Error\\b", false, {"class"}},
      {"\\w+Errors", false, {"Errors"}},
      {"x(?=abc)yz", false, {"xyz"}},
      {"(foo)+bar", false, {"foo"}},
      {"(foo)+x", false, {"foo"}},
      {"ab(cd)?ef", false, {"ab"}},
      {"ab{2}", false, {}},  // "ab" then b: only one-byte runs are certain
      {"abc{1}d", false, {"abcd"}},
      {"(ab|cd)*ef", false, {"ef"}},
      {"a\\.b", false, {"a.b"}},
      {"\\x41\\u0042\\n?c", false, {"AB"}},
      {"foo\\d|barx", false, {"barx", "foo"}},
      {"(a|b)(c|d)", false, {"ac", "ad", "bc", "bd"}},
      // Nothing worth looking for.
      {"[a-z]+", false, {}},
      {"\\b[A-Z]+[0-9]+[a-z]+\\b", false, {}},
      {"foo|", false, {}},
      {"foo|b", false, {}},
      {"(foo)?", false, {}},
      {"(foo)\\1", false, {"foo"}},
      {"", false, {}},
      {"x", false, {}},
      {".*", false, {}},
      // Past 64 strings a run starts afresh.
      {"(a|b|c|d|e|f|g|h)(a|b|c|d|e|f|g|h)(a|b|c|d|e|f|g|h)x", false,
       {"ax", "bx", "cx", "dx", "ex", "fx", "gx", "hx"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(required_literals(tokenize(c.pattern, TextForm::kBytes, c.icase),
                                TextForm::kBytes, c.icase),
              c.want)
        << c.pattern;
  }
}

}  // namespace
}  // namespace torvane
