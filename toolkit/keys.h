// Key tests shared by the widgets that take keys.
#pragma once

#include <string_view>

#include "draw/xlib.h"
#include "sys/utf8.h"

namespace torvane {

// Whether a character of a key's text can be typed into a widget: a
// well-formed UTF-8 character that is not a control character.
inline bool typable(Utf8Char c) {
  if (c.cp == kReplacementChar && c.len == 1) return false;  // invalid byte
  return c.cp >= 0x20 && !(c.cp >= 0x7F && c.cp < 0xA0);
}

// Whether a key with this text types: its first character is typable.
inline bool types(std::string_view t) {
  return !t.empty() && typable(utf8_decode(t, 0));
}

// Calls put(character's bytes) for each typable character of a key's text
// and returns true; returns false, calling nothing, when the key does not
// type (see types).
template <typename Put>
bool type_text(std::string_view t, Put&& put) {
  if (!types(t)) return false;
  for (std::size_t i = 0; i < t.size();) {
    const Utf8Char c = utf8_decode(t, i);
    if (typable(c)) put(t.substr(i, static_cast<std::size_t>(c.len)));
    i += static_cast<std::size_t>(c.len);
  }
  return true;
}

// Return and keypad Enter differ only in bit 7.
inline bool is_return(KeySym k) { return (k & ~KeySym{0x80}) == XK_Return; }

}  // namespace torvane
