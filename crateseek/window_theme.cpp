/*
 * Turns a theme name into the window's styles and fixed colours. Only the exact name "light"
 * selects the light set; every other name, even an unknown or empty one, is dark. Style
 * registration carries on past a failure and collects the reasons, and it takes the match
 * background from the same colour table that callers can query directly.
 */
#include "crateseek/window_theme.h"

namespace torvane {

const char kWindowFont[] = "-misc-fixed-medium-r-normal--13-*";

namespace {

constexpr int kRadius = 8;
constexpr int kLineWidth = 1;

struct DarkStyle {
  const char* theme;  // nullptr: every other theme
  Srgb bg, bg_alt, border, fg;
};

// The nullptr row matches any name, so it must stay last: the search stops at the first match.
constexpr DarkStyle kDarkStyles[] = {
    {"ocean", {18, 42, 58}, {10, 26, 38}, {210, 235, 245}, {120, 220, 255}},
    {"sunset", {58, 32, 28}, {38, 20, 18}, {250, 230, 210}, {255, 180, 110}},
    {nullptr, {38, 41, 50}, {24, 26, 33}, {225, 228, 238}, {140, 200, 255}},
};

bool is_light(const std::string& theme) { return theme == "light"; }

}  // namespace

bool register_theme_styles(SStyle_Manager& manager, const std::string& theme,
                           std::string& err) {
  std::string failures, why;
  // Text colour for "match": stays {20, 20, 20} for "light", else becomes the chosen row's fg,
  // {120, 220, 255} for "ocean".
  Srgb text{20, 20, 20};
  if (!manager.add_style_ex("default", {225, 225, 225}, {120, 120, 120},
                            {60, 60, 60}, text, kRadius, kLineWidth,
                            kWindowFont, why))
    failures += why + "\n";
  if (!is_light(theme)) {
    for (const DarkStyle& d : kDarkStyles) {
      // The null test comes first because comparing a std::string with a null pointer is
      // undefined.
      if (d.theme == nullptr || theme == d.theme) {
        if (!manager.add_style_ex("dark", d.bg, d.bg_alt, d.border, d.fg,
                                  kRadius, kLineWidth, kWindowFont, why))
          failures += why + "\n";
        text = d.fg;
        break;
      }
    }
  }
  int current = manager.find_style_index(is_light(theme) ? "default" : "dark");
  // A negative index leaves the manager's current style unchanged.
  if (current >= 0) manager.current = current;
  const Srgb match = theme_field_colours(theme).match;
  if (!manager.add_style_ex("match", match, match, text, text, 0, kLineWidth,
                            kWindowFont, why))
    failures += why + "\n";
  if (failures.empty()) return true;
  // On success err is left untouched.
  err = failures;
  return false;
}

unsigned long theme_window_pixel(const std::string& theme) {
  return is_light(theme) ? 0xF2F3F5 : 0x16181D;
}

FieldColours theme_field_colours(const std::string& theme) {
  if (is_light(theme)) {
    return {{255, 255, 255}, {150, 150, 150}, {255, 255, 255},
            {195, 215, 245}, {235, 235, 235}, {150, 150, 150},
            {255, 222, 110}, {225, 225, 225}};
  }
  return {{24, 26, 33},  {120, 125, 140}, {34, 37, 47},
          {60, 70, 95},  {40, 43, 52},    {110, 116, 132},
          {96, 72, 0},   {40, 43, 52}};
}

}  // namespace torvane
