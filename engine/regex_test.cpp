/*
 * Checks group offsets and text after a search, and that malformed patterns throw RegexError.
 */
#include "engine/regex.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

TEST(Regex, FindsAndReportsGroups) {
  const Regex re = Regex::compile("(\\w+)=(\\d+)?", false);
  Match m;
  ASSERT_EQ(re.search("x: key=", 0, &m), MatchStatus::kMatch);
  EXPECT_EQ(m.start(), 3u);
  EXPECT_EQ(m.end(), 7u);
  EXPECT_EQ(m.str("x: key=", 1), "key");
  // No digit follows the equals sign, so the optional second group takes no part, yet group_count
  // still includes it.
  EXPECT_FALSE(m.matched(2));
  EXPECT_EQ(re.group_count(), 2u);
}

TEST(Regex, BadPatternThrowsTheLibraryDescription) {
  EXPECT_THROW(Regex::compile("(", false), RegexError);
  EXPECT_THROW(Regex::compile("a[", false), RegexError);
}

}  // namespace
}  // namespace torvane
