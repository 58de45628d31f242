#include "toolkit/key_text.h"

#include <algorithm>

#include "sys/utf8.h"

namespace torvane {

char32_t keysym_char(KeySym k) {
  if ((k >= 0x20 && k <= 0x7E) || (k >= 0xA0 && k <= 0xFF)) {
    return static_cast<char32_t>(k);
  }
  if ((k & 0xFF000000UL) == 0x01000000UL) {
    const auto cp = static_cast<char32_t>(k & 0x00FFFFFFUL);
    if (cp >= 0x20 && cp <= 0x10FFFF) return cp;
  }
  return 0;
}

KeySym lookup_key(const XKeyEvent& event, std::string& text) {
  char buf[32] = {};
  KeySym keysym = 0;
  XKeyEvent key = event;
  const int n = std::clamp(
      XLookupString(&key, buf, static_cast<int>(sizeof buf) - 1, &keysym,
                    nullptr),
      0, static_cast<int>(sizeof buf) - 1);
  const std::string looked_up(buf, static_cast<std::size_t>(n));
  text.clear();
  // Text that is UTF-8 already is what the key typed: the Windows backend
  // gives the keyboard layout's text (Shift+7 is "&" while its keysym stays
  // that of 7), and a control character (Ctrl+A gives "\x01") keeps its
  // bytes. Else the keysym says which character it is, and what is left is
  // Latin-1.
  if (!looked_up.empty() && utf8_valid(looked_up)) {
    text = looked_up;
  } else if (const char32_t cp = keysym_char(keysym); cp != 0) {
    utf8_append(text, cp);
  } else {
    for (char c : looked_up) utf8_append(text, static_cast<unsigned char>(c));
  }
  return keysym;
}

KeyInput decode_key(const XKeyEvent& event) {
  KeyInput k;
  k.keysym = lookup_key(event, k.text);
  k.state = event.state;
  return k;
}

}  // namespace torvane
