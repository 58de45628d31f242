#include "sys/utf8.h"

#include <cstdint>
#include <cstring>

namespace torvane {
namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The offset of the first byte above 0x7f at or after `from`, or the size.
std::size_t skip_ascii(std::string_view text, std::size_t from) {
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  std::size_t i = from;
  // Blocks of 64 bytes while they are all ASCII (a loop the compiler turns
  // into vector instructions), then words.
  for (; i + 64 <= text.size(); i += 64) {
    uint64_t w[8];
    std::memcpy(w, text.data() + i, 64);
    uint64_t any = 0;
    for (uint64_t x : w) any |= x;
    if (any & kHighBits) break;
  }
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & kHighBits) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace

Utf8Char utf8_decode(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) {
    return static_cast<unsigned char>(text[i + k]);
  };
  const unsigned char b = at(0);
  if (b < 0x80) return {b, 1};
  int len;
  char32_t cp;
  char32_t least;  // the smallest code point of this length: no overlongs
  if ((b & 0xE0) == 0xC0) {
    len = 2, cp = b & 0x1F, least = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, cp = b & 0x0F, least = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, cp = b & 0x07, least = 0x10000;
  } else {
    return {kReplacementChar, 1};
  }
  if (text.size() - i < static_cast<std::size_t>(len)) {
    return {kReplacementChar, 1};
  }
  for (int k = 1; k < len; ++k) {
    const unsigned char c = at(static_cast<std::size_t>(k));
    if (!continuation(c)) return {kReplacementChar, 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return {kReplacementChar, 1};
  }
  return {cp, len};
}

std::size_t utf8_next(std::string_view text, std::size_t i) {
  if (i >= text.size()) return text.size();
  return i + static_cast<std::size_t>(utf8_decode(text, i).len);
}

std::size_t utf8_prev(std::string_view text, std::size_t i) {
  if (i == 0) return 0;
  if (i > text.size()) i = text.size();
  // A character ending at i starts at most 3 bytes earlier, on a byte that
  // decodes to exactly that length; failing that, the byte before i stands
  // alone.
  for (std::size_t back = 2; back <= 4 && back <= i; ++back) {
    const std::size_t s = i - back;
    if (continuation(static_cast<unsigned char>(text[s]))) continue;
    if (utf8_decode(text, s).len == static_cast<int>(back)) return s;
    break;
  }
  return i - 1;
}

std::size_t utf8_floor(std::string_view text, std::size_t i) {
  if (i >= text.size()) return text.size();
  // A character holding byte i starts at most 3 bytes earlier, on a lead
  // byte whose sequence reaches past i.
  for (std::size_t back = 1; back <= 3 && back <= i; ++back) {
    if (!continuation(static_cast<unsigned char>(text[i - back + 1]))) break;
    const std::size_t s = i - back;
    if (continuation(static_cast<unsigned char>(text[s]))) continue;
    if (utf8_decode(text, s).len > static_cast<int>(back)) return s;
    break;
  }
  return i;
}

bool utf8_valid(std::string_view text) {
  return text_kind(text) != TextKind::kOther;
}

void utf8_append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  const auto put = [&](char32_t v) { out += static_cast<char>(v); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

TextKind text_kind(std::string_view text) {
  std::size_t i = skip_ascii(text, 0);
  if (i == text.size()) return TextKind::kAscii;
  while (i < text.size()) {
    const Utf8Char c = utf8_decode(text, i);
    if (c.cp == kReplacementChar && c.len == 1) return TextKind::kOther;
    i = skip_ascii(text, i + static_cast<std::size_t>(c.len));
  }
  return TextKind::kUtf8;
}

}  // namespace torvane
