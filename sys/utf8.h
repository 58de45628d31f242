// Stepping through UTF-8 text as the widgets show it. A text is any bytes:
// each well-formed UTF-8 sequence is one character, and every other byte
// (a stray continuation byte, a lead byte without its continuations, an
// overlong form, an encoded surrogate, a value above U+10FFFF) is a
// character of its own that is shown as U+FFFD. The bytes themselves are
// never changed; these functions only say where characters start and end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvane {

// The code point shown for a byte that is not part of valid UTF-8.
constexpr char32_t kReplacementChar = 0xFFFD;

// One character of a text: its code point (kReplacementChar for an
// invalid byte) and its length in bytes (1 to 4; 1 for an invalid byte).
struct Utf8Char {
  char32_t cp;
  int len;
};

// The character starting at byte i (i < text.size()).
Utf8Char utf8_decode(std::string_view text, std::size_t i);

// The boundary after the character at i; text.size() when i is at or past
// the end.
std::size_t utf8_next(std::string_view text, std::size_t i);

// The boundary before i: the start of the character that ends at i, so that
// stepping back retraces the steps of utf8_next. 0 when i is 0.
std::size_t utf8_prev(std::string_view text, std::size_t i);

// The nearest character boundary at or before i (clamped to the text).
std::size_t utf8_floor(std::string_view text, std::size_t i);

// Whether the text is well-formed UTF-8 throughout.
bool utf8_valid(std::string_view text);

// Appends the UTF-8 form of `cp` (U+FFFD for surrogates and values above
// U+10FFFF).
void utf8_append(std::string& out, char32_t cp);

enum class TextKind {
  kAscii,  // no byte above 0x7f
  kUtf8,   // well-formed UTF-8 with at least one character past ASCII
  kOther,  // some byte belongs to no well-formed sequence
};

// What `text` is, looked at eight bytes at a time while they are ASCII:
// the matcher's test of a whole file.
TextKind text_kind(std::string_view text);

}  // namespace torvane
