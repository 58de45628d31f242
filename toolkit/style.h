// The records a widget draws with: an 8-bit RGB colour as it is configured,
// and a style, a named bundle of allocated colours, shape and font.
#pragma once

#include <string>

#include "draw/xlib.h"

namespace torvane {

// An RGB colour; each channel is meant to lie in 0..255 and only its low 8
// bits are used when a pixel is allocated.
struct Srgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

// One style. The pixels are allocated (see xf::alloc_color_cached); the font
// belongs to the font cache and may be null, in which case no text is drawn
// and text widths count 8 pixels per byte.
struct SStyle {
  unsigned long bg = 0;      // widget background fill
  unsigned long bg_alt = 0;  // alternate background, e.g. a pressed face
  unsigned long border = 0;  // outlines, focus rectangles, check-box frames
  unsigned long fg = 0;      // text
  int radius = 0;            // corner radius; 0 or less means square corners
  int line_width = 1;        // outline width in pixels
  XFontStruct* font = nullptr;
  // Where `font` has no glyph for a character, this font's glyph shows it,
  // when it has one (the CJK fixed font beside the fixed font); may be
  // null. Belongs to the font cache too.
  XFontStruct* fallback = nullptr;
  std::string name;
};

}  // namespace torvane
