// How well text reads on its background: the contrast ratio of two colours
// as the Web Content Accessibility Guidelines define it.
#pragma once

#include "toolkit/style.h"

namespace torvane {

// The WCAG contrast ratio of two colours, 1 to 21; text reads well on its
// background from 4.5 up.
double contrast_ratio(Srgb a, Srgb b);

}  // namespace torvane
