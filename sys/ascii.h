// ASCII case, the only case the engine knows: 'A' to 'Z' and 'a' to 'z'
// pair up, and every other byte (UTF-8 sequences included) has no case,
// whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace torvane {

// `c` in lower case: 'A' to 'Z' become 'a' to 'z'; every other byte stays.
constexpr unsigned char ascii_lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// `text` with every byte passed through ascii_lower.
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace torvane
