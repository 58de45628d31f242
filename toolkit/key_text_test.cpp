// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/key_text.h"

namespace torvane {
namespace {

TEST(KeyText, KeysymChar) {
  const std::pair<KeySym, char32_t> cases[] = {
      {'a', 'a'},           {0xE9, 0xE9},  // eacute
      {0xA0, 0xA0},         {0x1004E2D, 0x4E2D},
      {0x100263A, 0x263A},  {0x1000001, 0},  // a control character
      {0x1110000, 0},       {0xFF0D, 0},     // Return types no character
      {0x1F, 0},            {0x7F, 0},
      {0x6C1, 0},           // a legacy Cyrillic keysym: not mapped
  };
  for (const auto& [keysym, cp] : cases) {
    EXPECT_EQ(keysym_char(keysym), cp) << std::hex << keysym;
  }
}

}  // namespace
}  // namespace torvane
