/*
 * Classifies text as ASCII, well-formed UTF-8 or neither, and converts between UTF-8 sequences and
 * code points. text_kind does the strict checking and passes over runs of ASCII through
 * skip_ascii. decode_utf8 checks nothing itself, so its input must be valid at the offset it is
 * given, and append_utf8 writes the sequence that decode_utf8 reads back.
 */
#include "engine/match/utf8.h"

#include <cstring>

namespace torvane {

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// The offset of the first byte above 0x7f at or after `from`, or the size.
size_t skip_ascii(std::string_view text, size_t from) {
  size_t i = from;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // The mask tells only that one of the eight bytes is past ASCII, whatever the byte order; the
    // loop below finds which.
    if (word & kHighBits) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

bool continuation(unsigned char b) { return (b & 0xc0) == 0x80; }

}  // namespace

TextKind text_kind(std::string_view text) {
  size_t i = skip_ascii(text, 0);
  const size_t n = text.size();
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  if (i == n) return TextKind::kAscii;
  while ((i = skip_ascii(text, i)) < n) {
    const unsigned char b = byte(i);
    size_t len = 0;
    // The allowed range of the second byte narrows for the lead bytes that
    // could start an overlong form, a surrogate or a value past U+10FFFF.
    unsigned char lo = 0x80, hi = 0xbf;
    // 0xc0 and 0xc1 could only start overlong forms, so they end up as kOther together with stray
    // continuation bytes.
    if (b >= 0xc2 && b <= 0xdf) {
      len = 2;
    } else if (b >= 0xe0 && b <= 0xef) {
      len = 3;
      if (b == 0xe0) lo = 0xa0;
      if (b == 0xed) hi = 0x9f;
    } else if (b >= 0xf0 && b <= 0xf4) {
      len = 4;
      if (b == 0xf0) lo = 0x90;
      if (b == 0xf4) hi = 0x8f;
    } else {
      return TextKind::kOther;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + len > n) return TextKind::kOther;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return TextKind::kOther;
    for (size_t k = 2; k < len; ++k)
      if (!continuation(byte(i + k))) return TextKind::kOther;
    i += len;
  }
  return TextKind::kUtf8;
}

uint32_t decode_utf8(std::string_view text, size_t& at) {
  const auto b = static_cast<unsigned char>(text[at]);
  size_t len = 1;
  uint32_t c = b;
  if (b >= 0xf0) {
    len = 4;
    c = b & 0x07;
  } else if (b >= 0xe0) {
    len = 3;
    c = b & 0x0f;
  } else if (b >= 0xc0) {
    len = 2;
    c = b & 0x1f;
  }
  // Each continuation byte adds six bits: e2 82 ac gives 0x2, then 0x82, then 0x20ac.
  for (size_t k = 1; k < len; ++k)
    c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3f);
  at += len;
  return c;
}

void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

}  // namespace torvane
