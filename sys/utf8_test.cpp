/*
 * Walks byte strings through the UTF-8 functions and compares characters, lengths and boundaries
 * with tables written by hand. Each decoding case is stepped forward first, and the starts found
 * there become the reference for stepping back and for flooring. The remaining tests cover
 * encoding, validity and the sorting of whole texts into ASCII, UTF-8 and other bytes.
 */
#include <gtest/gtest.h>

#include "sys/utf8.h"

#include <string>
#include <vector>

namespace torvane {
namespace {

// cps and lens run in parallel, one entry per character, so the lens of a case add up to
// text.size().
struct DecodeCase {
  const char* what;
  std::string text;
  std::vector<char32_t> cps;  // one per character shown
  std::vector<int> lens;
};

TEST(Utf8, DecodesEveryByteAsOneCharacterOrPartOfOne) {
  // Some literals are split, as in "\x80" "a", because a hex escape would otherwise take the
  // following a as another digit.
  const DecodeCase cases[] = {
      {"ascii", "ab", {'a', 'b'}, {1, 1}},
      {"two bytes", "h\xc3\xa9", {'h', 0xE9}, {1, 2}},
      {"three bytes", "\xe6\x97\xa5", {0x65E5}, {3}},
      {"four bytes", "\xf0\x9f\x98\x80", {0x1F600}, {4}},
      {"stray continuation", "\x80" "a", {0xFFFD, 'a'}, {1, 1}},
      {"lead without its continuation", "\xc3" "a", {0xFFFD, 'a'}, {1, 1}},
      {"cut at the end", "\xe6\x97", {0xFFFD, 0xFFFD}, {1, 1}},
      {"overlong slash", "\xc0\xaf", {0xFFFD, 0xFFFD}, {1, 1}},
      {"overlong three bytes", "\xe0\x80\xaf", {0xFFFD, 0xFFFD, 0xFFFD}, {1, 1, 1}},
      {"encoded surrogate", "\xed\xa0\x80", {0xFFFD, 0xFFFD, 0xFFFD}, {1, 1, 1}},
      {"above U+10FFFF", "\xf4\x90\x80\x80",
       {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, {1, 1, 1, 1}},
      {"invalid lead bytes", "\xff\xfe", {0xFFFD, 0xFFFD}, {1, 1}},
      {"a real U+FFFD", "\xef\xbf\xbd", {0xFFFD}, {3}},
  };
  for (const DecodeCase& c : cases) {
    std::vector<char32_t> cps;
    std::vector<int> lens;
    std::vector<std::size_t> starts;
    // utf8_next moves at least one byte on, even over an invalid one, so the loop ends.
    for (std::size_t i = 0; i < c.text.size(); i = utf8_next(c.text, i)) {
      const Utf8Char ch = utf8_decode(c.text, i);
      cps.push_back(ch.cp);
      lens.push_back(ch.len);
      starts.push_back(i);
    }
    EXPECT_EQ(cps, c.cps) << c.what;
    // The length is what separates a real U+FFFD (3 bytes) from a byte merely shown as one (1
    // byte); the code points alone are equal.
    EXPECT_EQ(lens, c.lens) << c.what;
    // Stepping back retraces the same boundaries, and every byte floors to
    // the start of the character holding it.
    std::vector<std::size_t> back;
    for (std::size_t i = c.text.size(); i > 0;) {
      i = utf8_prev(c.text, i);
      // Boundaries come out last first, so each goes to the front to match the ascending starts.
      back.insert(back.begin(), i);
    }
    EXPECT_EQ(back, starts) << c.what;
    // In e6 97 a5 all three bytes floor to 0, while in the cut e6 97 byte 1 floors to itself.
    for (std::size_t k = 0; k < starts.size(); ++k) {
      for (int b = 0; b < lens[k]; ++b) {
        EXPECT_EQ(utf8_floor(c.text, starts[k] + static_cast<std::size_t>(b)),
                  starts[k])
            << c.what << " byte " << starts[k] + static_cast<std::size_t>(b);
      }
    }
    EXPECT_EQ(utf8_floor(c.text, c.text.size() + 3), c.text.size()) << c.what;
  }
}

TEST(Utf8, ValidityAndEncoding) {
  EXPECT_TRUE(utf8_valid(""));
  // The text ends in an encoded U+FFFD, which must not count as an invalid byte.
  EXPECT_TRUE(utf8_valid("caf\xc3\xa9 \xef\xbf\xbd"));
  EXPECT_FALSE(utf8_valid("caf\xe9"));
  // There is one case for each encoded length. For 0x20AC the three parts are 2, 2 and 0x2C,
  // giving e2 82 ac.
  const std::pair<char32_t, std::string> cases[] = {
      {'a', "a"},
      {0xE9, "\xc3\xa9"},
      {0x20AC, "\xe2\x82\xac"},
      {0x1F600, "\xf0\x9f\x98\x80"},
      {0xD800, "\xef\xbf\xbd"},    // a surrogate is not a character
      {0x110000, "\xef\xbf\xbd"},  // nor is anything above U+10FFFF
  };
  for (const auto& [cp, bytes] : cases) {
    std::string out;
    utf8_append(out, cp);
    EXPECT_EQ(out, bytes) << static_cast<unsigned>(cp);
  }
}

}  // namespace
}  // namespace torvane

namespace torvane {
namespace {

TEST(TextKind, TellsAsciiUtf8AndOtherBytesApart) {
  // Twenty bytes take skip_ascii through two whole words and four single bytes before the byte
  // that matters.
  const std::string ascii_run(20, 'a');
  const struct {
    std::string text;
    TextKind kind;
  } cases[] = {
      {"", TextKind::kAscii},
      {ascii_run + "\n\t~", TextKind::kAscii},
      {"caf\xc3\xa9", TextKind::kUtf8},
      {ascii_run + "\xf0\x9f\x98\x80" + ascii_run + "\xd0\xb6", TextKind::kUtf8},
      {"caf\xe9", TextKind::kOther},                       // Latin-1
      {ascii_run + "\xc3", TextKind::kOther},              // cut short
      {"\xc3\xa9" + ascii_run + "\xa9", TextKind::kOther},  // a stray continuation
      {"\xc0\xaf", TextKind::kOther},                      // overlong
      {"\xed\xa0\x80", TextKind::kOther},                  // a surrogate
      {"\xf4\x90\x80\x80", TextKind::kOther},              // past U+10FFFF
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_kind(c.text), c.kind) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace torvane
