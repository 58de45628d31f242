// The text a key press types, as UTF-8. Xlib's XLookupString gives the
// text in Latin-1 on X11, and nothing at all for a key whose keysym holds
// a Unicode character; the keysym says which character it is.
#pragma once

#include <string>

#include "draw/xlib.h"

namespace torvane {

// Looks the key up with XLookupString and returns its keysym; `text` gets
// what it types as UTF-8: the looked-up bytes when they are UTF-8 already
// (as the Windows backend gives the layout's text), else the character of a
// Latin-1 or Unicode keysym, else the bytes read as Latin-1. Empty for a key
// that types nothing.
KeySym lookup_key(const XKeyEvent& event, std::string& text);

// One key press, decoded once for everything that looks at it.
struct KeyInput {
  KeySym keysym = 0;
  unsigned state = 0;  // the event's modifier mask (ShiftMask, ...)
  std::string text;    // what it types, as lookup_key gives it
};

// The key press as lookup_key reads it, with the event's state.
KeyInput decode_key(const XKeyEvent& event);

// The character a keysym stands for, or 0: a printable Latin-1 keysym is
// its own code point, and 0x01000000 + cp is the Unicode character cp.
char32_t keysym_char(KeySym keysym);

}  // namespace torvane
