// The themes of the vantor-crateseek window: the styles each registers and
// the colours the window takes from it.
#pragma once

#include <string>

#include "toolkit/style.h"
#include "toolkit/style_manager.h"

namespace torvane {

// The font of every style of the window.
extern const char kWindowFont[];

// Registers "default", then, unless the theme is "light", the "dark" style
// of the theme ("ocean", "sunset", or the plain dark one for any other
// name), and makes "dark" current ("default" for "light"); then "match",
// the background of a match in the output (FieldColours::match) under the
// current style's text colour. The manager's display and screen must be
// set. Returns false when a style could not be registered, with `err`
// holding add_style_ex's reason for each such style, one a line.
bool register_theme_styles(SStyle_Manager& manager, const std::string& theme,
                           std::string& err);

// The window's background pixel: 0xF2F3F5 for "light", 0x16181D otherwise.
unsigned long theme_window_pixel(const std::string& theme);

// The colours of the text fields, the output and the open drop-down list,
// which draw on a base of their own rather than in the style's colours. In
// the dark themes the base is dark, so that the style's pale text reads on
// it and typed text stands apart from the grey placeholder.
struct FieldColours {
  Srgb base;         // entries and the output
  Srgb placeholder;  // an empty entry's hint
  Srgb popup;        // the open drop-down list
  Srgb highlight;    // its hovered and active row
  Srgb track;        // scroll bars
  Srgb thumb;
  Srgb match;        // behind a match in the output, 4.5:1 to the text
  Srgb trough;       // of the progress bar, 4.5:1 to the text
};
FieldColours theme_field_colours(const std::string& theme);

}  // namespace torvane
