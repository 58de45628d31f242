// UTF-8 as the matcher reads it: well-formed sequences only (no overlong
// forms, no surrogates, nothing past U+10FFFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

enum class TextKind {
  kAscii,  // no byte above 0x7f
  kUtf8,   // well-formed UTF-8 with at least one sequence past ASCII
  kOther,  // some byte belongs to no well-formed sequence
};

// What `text` is, looked at eight bytes at a time while they are ASCII.
TextKind text_kind(std::string_view text);

// The code point whose sequence starts at `at` in `text`, which must be
// valid UTF-8 there; `at` moves past it.
uint32_t decode_utf8(std::string_view text, size_t& at);

// Appends the UTF-8 sequence of the code point `c` (below 0x110000 and not
// a surrogate) to `out`.
void append_utf8(std::string& out, uint32_t c);

}  // namespace torvane
