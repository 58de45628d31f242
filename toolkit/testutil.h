// Helpers for the toolkit's GoogleTest programs: a drawing surface with a
// style manager holding the main window's "default" style, or none at all.
// Test code only.
#pragma once

#include "draw/testutil.h"
#include "toolkit/style_manager.h"

namespace torvane::testing {

constexpr const char* kFixed13 = "-misc-fixed-medium-r-normal--13-*";

// The colours of the main window's "default" style.
constexpr Srgb kBg{225, 225, 225};
constexpr Srgb kBgAlt{120, 120, 120};
constexpr Srgb kBorder{60, 60, 60};
constexpr Srgb kFg{20, 20, 20};

struct StyledSurface {
  // With `styled` false the manager stays empty: widgets then draw with a
  // default style without a font, and text widths are 8 pixels per byte.
  explicit StyledSurface(bool styled = true, int width = 400, int height = 300)
      : surface(width, height) {
    manager.display = surface.display();
    manager.window = surface.pixmap();
    manager.screen = surface.screen();
    manager.gc = surface.gc();
    std::string err;
    if (styled &&
        !manager.add_style_ex("default", kBg, kBgAlt, kBorder, kFg, 6, 1,
                              kFixed13, err)) {
      ADD_FAILURE() << err;
    }
    surface.clear(255, 255, 255);
  }

  template <typename Widget>
  Widget make(int x, int y, int width, int height) {
    return Widget(surface.display(), surface.screen(), surface.pixmap(),
                  surface.gc(), &manager, x, y, width, height);
  }

  unsigned long rgb(Srgb c) const { return surface.rgb(c.r, c.g, c.b); }
  // The style's font, for computing where text lands.
  XFontStruct* font() { return manager.resolve("").font; }

  Surface surface;
  SStyle_Manager manager;
};

}  // namespace torvane::testing
