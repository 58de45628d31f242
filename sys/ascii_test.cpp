/*
 * Checks both ascii_lower overloads: whole strings from a small table, then each possible byte
 * value by itself.
 */
#include "sys/ascii.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

TEST(Ascii, LowerChangesOnlyTheAsciiCapitals) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {".CPP", ".cpp"},
      {"@AZ[`az{", "@az[`az{"},  // the neighbours of both ranges stay
      {"\xC3\x84RGER \xC4\xD6", "\xC3\x84rger \xC4\xD6"},  // UTF-8, Latin-1
  };
  for (const auto& c : cases) EXPECT_EQ(ascii_lower(c.in), c.out) << c.in;
  // Covers the bytes from 128 up as well, which must come back unchanged; 'A' (65) must give 97,
  // 'a'.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const bool capital = b >= 'A' && b <= 'Z';
    EXPECT_EQ(ascii_lower(byte), capital ? b + 32 : b) << b;
  }
}

}  // namespace
}  // namespace torvane
