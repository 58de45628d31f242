/*
 * Undoes the sRGB curve per channel, weights the channels into a luminance, then divides lighter
 * by darker, so the order of the two colours does not matter.
 */
#include "toolkit/contrast.h"

#include <algorithm>
#include <cmath>

namespace torvane {

namespace {

double luminance(Srgb c) {
  const auto lin = [](int v) {
    const double s = (v & 0xFF) / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

}  // namespace

double contrast_ratio(Srgb a, Srgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace torvane
