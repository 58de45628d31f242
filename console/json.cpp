/*
 * Writes one JSON member with its value either escaped or in base64, chosen by whether the value
 * is valid UTF-8, so that file names and lines with arbitrary bytes survive exactly.
 */
#include "console/json.h"

#include <cstdint>

#include "sys/utf8.h"

namespace torvane {

namespace {

// Three bytes become four digits, and a shorter rest is padded: "abc" gives YWJj, "ab" gives YWI=
// and "a" gives YQ==.
void append_base64(std::string& out, std::string_view bytes) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts through uint8_t keep a byte of 0x80 or more from being sign-extended over its
    // neighbours' bits.
    const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16 |
                       static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 |
                       static_cast<uint8_t>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[(v >> shift) & 63];
  }
  const size_t left = bytes.size() - i;
  if (left == 0) return;
  uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
  if (left == 2) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
  out += kDigits[(v >> 18) & 63];
  out += kDigits[(v >> 12) & 63];
  out += left == 2 ? kDigits[(v >> 6) & 63] : '=';
  out += '=';
}

void append_escaped(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7f) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
}

}  // namespace

// The key is written unescaped, so it must need no escaping. Path "a" followed by byte 0xff gives
// "path_bytes":"Yf8=".
void append_json_text(std::string& out, std::string_view key,
                      std::string_view value) {
  out += '"';
  out += key;
  if (utf8_valid(value)) {
    out += "\":\"";
    append_escaped(out, value);
  } else {
    out += "_bytes\":\"";
    append_base64(out, value);
  }
  out += '"';
}

}  // namespace torvane
