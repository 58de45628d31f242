#include "draw/font_cache.h"

#include <cstdint>
#include <map>
#include <utility>

#include "draw/cache_switch.h"

namespace xf {
namespace {

// Ordered by display and then by name. Never evicted: the fonts it holds
// stay loaded until the process ends.
using FontKey = std::pair<std::uintptr_t, std::string>;
std::map<FontKey, XFontStruct*>& font_cache() {
  static std::map<FontKey, XFontStruct*> cache;
  return cache;
}

}  // namespace

XFontStruct* load_font_cached(Display* display, const std::string& name) {
  if (name.empty()) return nullptr;
  const bool caching = caching_enabled();
  FontKey key{reinterpret_cast<std::uintptr_t>(display), name};
  if (caching) {
    auto it = font_cache().find(key);
    if (it != font_cache().end()) return it->second;
  }
  XFontStruct* font = XLoadQueryFont(display, name.c_str());
  if (font != nullptr && caching) font_cache().emplace(std::move(key), font);
  return font;
}

}  // namespace xf
