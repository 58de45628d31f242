// Colours of the one TrueColor visual: a pixel is 0xRRGGBB.
#include <cstring>

#include "backend_win32/state.h"

namespace {

// Converts between pixels and 16-bit colour components by arithmetic alone, with no colormap
// behind it. Named colours come from a fixed table and go through define, which fills both result
// structures alike.
struct NamedColour {
  const char* name;
  unsigned long pixel;
};
// Matching is exact and case-sensitive, so "Red" is not found.
constexpr NamedColour kColours[] = {
    {"black", 0x000000},  {"white", 0xFFFFFF},   {"red", 0xFF0000},
    {"green", 0x00FF00},  {"blue", 0x0000FF},    {"yellow", 0xFFFF00},
    {"cyan", 0x00FFFF},   {"magenta", 0xFF00FF}, {"gray", 0x808080},
    {"grey", 0x808080},   {"orange", 0xFFA500},  {"purple", 0x800080},
};

// The pixel and its components widened to 16 bits (v x 257).
void define(XColor* c, unsigned long pixel) {
  if (c == nullptr) return;
  c->pixel = pixel;
  // Multiplying by 257 repeats the byte: 0x12 becomes 0x1212 and 0xFF becomes 0xFFFF, the full
  // range.
  c->red = static_cast<unsigned short>(((pixel >> 16) & 0xFF) * 257);
  c->green = static_cast<unsigned short>(((pixel >> 8) & 0xFF) * 257);
  c->blue = static_cast<unsigned short>((pixel & 0xFF) * 257);
}

}  // namespace

extern "C" {

Status XAllocColor(Display*, Colormap, XColor* color) {
  if (color == nullptr) return 0;
  vtx::Lock lock(vtx::mu());
  // Keeps the high byte of each component, so 0x8000 gives 0x80 and 0x00FF gives 0. The components
  // themselves are not rounded.
  color->pixel = (color->red / 256ul) * 0x10000 + (color->green / 256ul) * 0x100 +
                 color->blue / 256ul;
  return 1;
}

int XQueryColor(Display*, Colormap, XColor* color) {
  if (color == nullptr) return 0;
  vtx::Lock lock(vtx::mu());
  const unsigned long pixel = color->pixel;
  define(color, pixel);
  color->pixel = pixel;
  return 1;
}

Status XAllocNamedColor(Display*, Colormap, const char* name,
                        XColor* screen_def, XColor* exact_def) {
  vtx::Lock lock(vtx::mu());
  for (const NamedColour& c : kColours) {
    if (name != nullptr && std::strcmp(c.name, name) == 0) {
      define(screen_def, c.pixel);
      define(exact_def, c.pixel);
      return 1;
    }
  }
  // An unknown name clears whichever results were supplied, so no old colour is left in them.
  for (XColor* d : {screen_def, exact_def}) {
    if (d == nullptr) continue;
    d->pixel = 0;
    d->red = d->green = d->blue = 0;
  }
  return 0;
}

}  // extern "C"
