/*
 * Rewrites a name byte by byte, so that control bytes become visible escapes and UTF-8 sequences
 * pass unchanged.
 */
#include "engine/match/printable.h"

namespace torvane {

std::string printable_name(std::string_view name) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(name.size());
  for (const char ch : name) {
    // Unsigned, or bytes from 0x80 up could be negative and fail the 0x20 test.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7f) {
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  return out;
}

}  // namespace torvane
