/*
 * Tests each box alone, then against those after it, so each pair is compared once.
 */
#include "toolkit/min_size.h"

namespace torvane {

bool boxes_fit(std::span<const Box> boxes, int w, int h, int min_side) {
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Box& a = boxes[i];
    if (a.x2 - a.x1 < min_side || a.y2 - a.y1 < min_side) return false;
    if (a.x1 < 0 || a.y1 < 0 || a.x2 > w || a.y2 > h) return false;
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Box& b = boxes[j];
      // Strict tests let neighbours share an edge: 0-10 and 10-20 do not overlap.
      if (a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace torvane
