// Core-font loading with a process-wide cache.
#pragma once

#include <string>

#include "draw/xlib.h"

namespace xf {

// The font `name` on `display`, or null. An empty name yields null without
// asking the server. Loaded fonts are kept per (display, name) for the life
// of the process and never freed; a failed load is not remembered, so the
// next call tries again. With caching off (VANTOR_NO_CACHE) every call
// loads the font anew. GUI thread only.
XFontStruct* load_font_cached(Display* display, const std::string& name);

}  // namespace xf
