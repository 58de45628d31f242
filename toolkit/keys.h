// Key tests shared by the widgets that take keys.
#pragma once

#include "draw/xlib.h"

namespace torvane {

// Whether the byte is printable ASCII (32..126), the only bytes that can be
// typed into a widget.
inline bool printable(unsigned char c) { return c >= 32 && c <= 126; }

// Return and keypad Enter differ only in bit 7.
inline bool is_return(KeySym k) { return (k & ~KeySym{0x80}) == XK_Return; }

}  // namespace torvane
