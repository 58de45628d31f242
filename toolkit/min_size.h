// The smallest size a window may be given: found from the window's own
// layout, as the size below which its widgets would overlap.
#pragma once

#include <span>

namespace torvane {

// A widget's rectangle by its corners, as the widgets hold it.
struct Box {
  int x1, y1, x2, y2;
};

// Whether the boxes fit a window of w x h: each is at least `min_side`
// pixels wide and high and lies inside the window, and no two share an
// inner point.
bool boxes_fit(std::span<const Box> boxes, int w, int h, int min_side = 1);

struct WindowSize {
  int w = 0;
  int h = 0;
};

// The smallest size at which `fits(w, h)` holds, scanning down from
// max_w x max_h: the narrowest width from which every wider one fits at
// the full height, then at that width the lowest height from which every
// taller one fits. A layout that fits at max_w x max_h gives at least 1 x 1;
// one that does not gives max_w x max_h.
template <typename Fits>
WindowSize smallest_size(Fits&& fits, int max_w, int max_h) {
  WindowSize s{max_w, max_h};
  while (s.w > 1 && fits(s.w - 1, max_h)) --s.w;
  while (s.h > 1 && fits(s.w, s.h - 1)) --s.h;
  return s;
}

}  // namespace torvane
