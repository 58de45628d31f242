#include "draw/font_cache.h"

#include <functional>
#include <map>
#include <utility>

#include "draw/cache_switch.h"

namespace xf {
namespace {

// Ordered by display and then by name. Never evicted, and never destroyed:
// the fonts it holds stay loaded, and reachable, until the process ends.
using FontKey = std::pair<Display*, std::string>;
struct FontKeyLess {
  bool operator()(const FontKey& a, const FontKey& b) const {
    if (a.first != b.first) return std::less<Display*>()(a.first, b.first);
    return a.second < b.second;
  }
};
std::map<FontKey, XFontStruct*, FontKeyLess>& font_cache() {
  static auto* cache = new std::map<FontKey, XFontStruct*, FontKeyLess>();
  return *cache;
}

}  // namespace

XFontStruct* load_font_cached(Display* display, const std::string& name) {
  if (name.empty()) return nullptr;
  const bool caching = caching_enabled();
  FontKey key{display, name};
  if (caching) {
    auto it = font_cache().find(key);
    if (it != font_cache().end()) return it->second;
  }
  XFontStruct* font = XLoadQueryFont(display, name.c_str());
  if (font != nullptr && caching) font_cache().emplace(std::move(key), font);
  return font;
}

}  // namespace xf
