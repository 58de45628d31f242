#include "archive/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvane {
namespace {

TEST(Protocol, EscapesTheFourSpecialBytesOnly) {
  struct Case {
    std::string text, escaped;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text $&%\"'", "plain text $&%\"'"},
      {"a\tb", "a\\tb"},
      {"a\nb\r\n", "a\\nb\\r\\n"},
      {"back\\slash", "back\\\\slash"},
      {"ends with \\", "ends with \\\\"},
      {"\\t is not a tab", "\\\\t is not a tab"},
      {std::string("nul\0byte\xff", 9), std::string("nul\0byte\xff", 9)},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escape_field(c.text), c.escaped) << c.text;
    EXPECT_EQ(unescape_field(c.escaped), c.text) << c.escaped;
    // The escaped form never holds a byte that would break a record.
    EXPECT_EQ(c.escaped.find_first_of("\t\n\r"), std::string::npos);
  }
}

TEST(Protocol, DecodesLeftToRight) {
  struct Case {
    std::string escaped, text;
  };
  const Case cases[] = {
      {"\\\\n", "\\n"},      // an escaped backslash, then a plain n
      {"\\\\\\n", "\\\n"},   // an escaped backslash, then a line feed
      {"\\q", "q"},          // any other byte stands for itself
      {"\\", "\\"},          // a backslash at the very end stays
      {"x\\", "x\\"},
      {"\\\\\\", "\\\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(unescape_field(c.escaped), c.text);
}

TEST(Protocol, SplitsAtEveryTab) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_fields(""), V{""});
  EXPECT_EQ(split_fields("END\t3"), (V{"END", "3"}));
  EXPECT_EQ(split_fields("a\t\tb\t"), (V{"a", "", "b", ""}));
}

}  // namespace
}  // namespace torvane
