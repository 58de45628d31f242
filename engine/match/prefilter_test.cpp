#include "engine/match/prefilter.h"

#include <random>

#include <gtest/gtest.h>

#include "sys/ascii.h"

namespace torvane {
namespace {

bool occurs_at(std::string_view buf, size_t at, const std::string& s, bool icase) {
  if (at + s.size() > buf.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto a = static_cast<unsigned char>(buf[at + i]);
    const auto b = static_cast<unsigned char>(s[i]);
    if (icase ? ascii_lower(a) != ascii_lower(b) : a != b) return false;
  }
  return true;
}

// The line start of the first line from `pos` on with an occurrence that
// starts at or after `pos`, or npos.
size_t first_line_with_one(std::string_view buf, size_t pos,
                           const std::vector<std::string>& strings, bool icase) {
  for (size_t at = pos; at < buf.size(); ++at) {
    for (const std::string& s : strings) {
      if (!occurs_at(buf, at, s, icase)) continue;
      const size_t nl = buf.rfind('\n', at);
      return nl == std::string_view::npos || nl < pos ? pos : nl + 1;
    }
  }
  return Prefilter::npos;
}

TEST(Prefilter, FindsTheFirstLineThatHoldsOneOfTheStrings) {
  const struct {
    std::vector<std::string> strings;
    bool icase;
  } sets[] = {
      {{"ab", "ba", "cab"}, false},
      {{"ab", "ba", "cab"}, true},
      {{"a_b"}, true},
      {{"c-a", "b.c"}, false},
      // Bytes past ASCII have no case: UTF-8 sequences are found as they are.
      {{"\xc3\xa9", "k\xe2\x84\xaa"}, true},
      {{"\xc3\xa9", "\xc3\x89" "c"}, false},
      {{"na\xc3\xafve", "\xc5\xbf"}, true},
  };
  std::mt19937 rng(18);
  for (const auto& set : sets) {
    const auto pre = Prefilter::make(set.strings, set.icase);
    if (!pre) {
      // Only a case-insensitive set of letters may lack a prefilter, and
      // only where the build has no multi-string library.
      EXPECT_TRUE(set.icase && !Prefilter::vectorized());
      continue;
    }
    // ASCII, and pieces of UTF-8 sequences with letters around them.
    static const char* const kAlphabet[] = {
        "a", "b", "c", "A", "B", "C", "_", "-", ".", "\n", "K", "k", "s", "S",
        "\xc3\xa9", "\xc3\x89", "\xc3", "\xa9", "\xe2\x84\xaa", "\xc5\xbf",
        "na\xc3\xafve", "NA\xc3\x8fVE", "\xf0\x9f\x98\x80"};
    for (int round = 0; round < 500; ++round) {
      std::string buf;
      for (int i = 0, n = static_cast<int>(rng() % 60); i < n; ++i)
        buf += kAlphabet[rng() % (sizeof kAlphabet / sizeof kAlphabet[0])];
      const size_t pos = buf.empty() ? 0 : rng() % (buf.size() + 1);
      const size_t want = first_line_with_one(buf, pos, set.strings, set.icase);
      const size_t got = pre->find(buf, pos);
      if (want == Prefilter::npos) {
        EXPECT_EQ(got, Prefilter::npos) << buf << " from " << pos;
        continue;
      }
      ASSERT_NE(got, Prefilter::npos) << buf << " from " << pos;
      // The offset lies on that line.
      const size_t line_end = buf.find('\n', want);
      EXPECT_GE(got, want) << buf << " from " << pos;
      EXPECT_LT(got, line_end == std::string::npos ? buf.size() : line_end)
          << buf << " from " << pos;
    }
  }
}

TEST(Prefilter, RefusesWhatItCannotLookFor) {
  EXPECT_EQ(Prefilter::make({}, false), nullptr);
  EXPECT_EQ(Prefilter::make({"ab", ""}, false), nullptr);
  EXPECT_EQ(Prefilter::make({"a\nb"}, false), nullptr);
  EXPECT_EQ(Prefilter::make({"abc"}, true) != nullptr, Prefilter::vectorized());
}

}  // namespace
}  // namespace torvane
