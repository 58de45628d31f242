// Colour allocation with a process-wide cache, so that widgets may ask for
// their colours on every draw.
#pragma once

#include "draw/xlib.h"

namespace xf {

// The pixel for the 8-bit colour r, g, b (only the low 8 bits of each are
// used) in the default colormap of `screen`. The cache is a fixed table of
// 2048 slots with open addressing, keyed by display, screen and colour; a
// hit sends nothing to the server. A miss asks XAllocColor for the colour
// with each 8-bit channel shifted into the high byte (255 becomes 0xFF00).
// When more than 1536 slots are in use, the next new colour first empties
// the whole table. A colour that cannot be allocated yields the screen's
// black pixel and is not cached. With caching off (VANTOR_NO_CACHE) every
// call asks the server. GUI thread only; pixels are never freed.
unsigned long alloc_color_cached(Display* display, int screen, int r, int g,
                                 int b);

}  // namespace xf
