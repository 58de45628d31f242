// The registry of named styles. Widgets hold a style name and resolve it at
// every draw, so changing the current style re-themes every widget that has
// no style name of its own.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "draw/xlib.h"
#include "toolkit/style.h"

namespace torvane {

struct SStyle_Manager {
  // In registration order; a style's index is its position.
  std::vector<SStyle> styles;
  // Name -> index of the first style registered under that name.
  std::unordered_map<std::string, int> index;
  // Filled by the application once its window exists. The display and
  // screen are used to allocate colours and load fonts; window and gc are
  // only stored.
  Display* display = nullptr;
  Window window = 0;
  int screen = 0;
  GC gc = nullptr;
  // Index of the current style.
  int current = 0;

  // Registers a style: c0..c3 become bg, bg_alt, border and fg (allocated in
  // that order). The font is `font_name` in its ISO 10646 encoding (for a
  // name in the long XLFD form), else `font_name` itself, or when that is
  // empty or fails to load, "fixed" and then "helvetica"; the fallback font
  // is the long name's ISO 10646 form with the added style "ja" (the fixed
  // font's CJK companion of the same size), or none. When no font
  // loads, registers nothing and returns false with `err` set to "Failed
  // to load any font (tried: ...)", which the programs print on standard
  // output. A repeated name appends a second style, but lookups keep
  // finding the first.
  bool add_style_ex(const std::string& name, Srgb c0, Srgb c1, Srgb c2, Srgb c3,
                    int radius, int line_width, const std::string& font_name,
                    std::string& err);

  // The index of the first style registered under `name`, or -1.
  int find_style_index(const std::string& name) const;

  // A copy of the style to draw with: the style named `name`; for an empty
  // or unregistered name the current style (resetting an out-of-range
  // `current` to 0), or a default SStyle when none is registered. Never
  // fails.
  SStyle resolve(const std::string& name);
};

}  // namespace torvane
