#include "toolkit/style_manager.h"

#include <vector>

#include "draw/color_cache.h"
#include "draw/font_cache.h"

namespace torvane {
namespace {

// Up to this many styles a lookup scans the list; above it, the index.
constexpr std::size_t kScanLimit = 16;

// The name of the same font in its ISO 10646 (Unicode) encoding, for a
// font name in the long "-foundry-family-...-registry-encoding" form: the
// missing trailing fields are filled with "*" and the last two become
// "iso10646" and "1"; a non-empty `add_style` replaces the sixth field (the
// "ja" of the fixed font's CJK companion). Empty for any other name.
std::string unicode_font_name(const std::string& name,
                              const char* add_style = "") {
  constexpr int kFields = 14;
  if (name.empty() || name[0] != '-') return {};
  std::vector<std::string> fields;
  std::size_t start = 1;
  while (true) {
    const std::size_t dash = name.find('-', start);
    fields.push_back(name.substr(start, dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  if (fields.size() > static_cast<std::size_t>(kFields)) return {};
  fields.resize(kFields, "*");
  if (*add_style != '\0') fields[5] = add_style;
  fields[kFields - 2] = "iso10646";
  fields[kFields - 1] = "1";
  std::string out;
  for (const std::string& f : fields) out += "-" + f;
  return out;
}

}  // namespace

bool SStyle_Manager::add_style_ex(const std::string& name, Srgb c0, Srgb c1,
                                  Srgb c2, Srgb c3, int radius, int line_width,
                                  const std::string& font_name,
                                  std::string& err) {
  SStyle s;
  s.bg = xf::alloc_color_cached(display, screen, c0.r, c0.g, c0.b);
  s.bg_alt = xf::alloc_color_cached(display, screen, c1.r, c1.g, c1.b);
  s.border = xf::alloc_color_cached(display, screen, c2.r, c2.g, c2.b);
  s.fg = xf::alloc_color_cached(display, screen, c3.r, c3.g, c3.b);
  s.radius = radius;
  s.line_width = line_width;
  s.name = name;

  // The Unicode encoding of the font first, so that every character a text
  // holds can be drawn; then the font as named.
  for (const std::string& name : {unicode_font_name(font_name), font_name}) {
    if (s.font == nullptr && !name.empty()) {
      s.font = xf::load_font_cached(display, name);
    }
  }
  for (const char* fallback : {"fixed", "helvetica"}) {
    if (s.font != nullptr) break;
    s.font = xf::load_font_cached(display, fallback);
  }
  if (s.font == nullptr) {
    err = "Failed to load any font (tried: ";
    if (!font_name.empty()) err += font_name + ", ";
    err += "fixed, helvetica)";
    return false;
  }
  // The Japanese form of the same font, of the same size, draws the CJK
  // characters the font lacks (the fixed font's 13-pixel form has none);
  // where there is none, those show as U+FFFD.
  if (const std::string cjk = unicode_font_name(font_name, "ja"); !cjk.empty()) {
    s.fallback = xf::load_font_cached(display, cjk);
  }

  styles.push_back(std::move(s));
  index.emplace(name, static_cast<int>(styles.size()) - 1);
  return true;
}

int SStyle_Manager::find_style_index(const std::string& name) const {
  if (styles.size() > kScanLimit) {
    auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
  }
  for (std::size_t i = 0; i < styles.size(); ++i) {
    if (styles[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

SStyle SStyle_Manager::resolve(const std::string& name) {
  if (!name.empty()) {
    const int i = find_style_index(name);
    if (i >= 0) return styles[static_cast<std::size_t>(i)];
  }
  if (styles.empty()) return SStyle{};
  // The reset is stored in the member, not just used for this call, which is why resolve is not
  // const.
  if (current < 0 || current >= static_cast<int>(styles.size())) {
    current = 0;
  }
  return styles[static_cast<std::size_t>(current)];
}

}  // namespace torvane
