// The themes of the vantor-crateseek window: the styles each registers and
// the two colours the window takes from it.
#pragma once

#include <string>

#include "toolkit/style.h"
#include "toolkit/style_manager.h"

namespace torvane {

// The font of every style of the window.
extern const char kWindowFont[];

// Registers "default", then, unless the theme is "light", the "dark" style
// of the theme ("ocean", "sunset", or the plain dark one for any other
// name), and makes "dark" current ("default" for "light"). The manager's
// display and screen must be set.
void register_theme_styles(SStyle_Manager& manager, const std::string& theme);

// The window's background pixel: 0xF2F3F5 for "light", 0x16181D otherwise.
unsigned long theme_window_pixel(const std::string& theme);

// The output view's background: white for "light", 24,26,33 otherwise.
Srgb theme_output_base(const std::string& theme);

}  // namespace torvane
