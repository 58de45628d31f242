#include "tests/toolkit/raster_zones.h"

#include <algorithm>
#include <utility>

#include "draw/xlib.h"

namespace torvane::testing {
namespace {

std::vector<Zone> g_zones;

// The box of the points, grown by `reach` on every side.
template <typename Points>
void note(const Points& points, int reach) {
  int x1 = points[0].first, y1 = points[0].second, x2 = x1, y2 = y1;
  for (const auto& [x, y] : points) {
    x1 = std::min(x1, x);
    y1 = std::min(y1, y);
    x2 = std::max(x2, x);
    y2 = std::max(y2, y);
  }
  g_zones.push_back(Zone{x1 - reach, y1 - reach, x2 + reach + 1,
                         y2 + reach + 1});
}

int line_width(Display* display, GC gc) {
  XGCValues v{};
  if (XGetGCValues(display, gc, GCLineWidth, &v) == 0) return 0;
  return v.line_width;
}

}  // namespace

std::vector<Zone> take_raster_zones() { return std::exchange(g_zones, {}); }

}  // namespace torvane::testing

using torvane::testing::line_width;
using torvane::testing::note;

extern "C" {

int __real_XDrawLine(Display*, Drawable, GC, int, int, int, int);

int __wrap_XDrawLine(Display* display, Drawable d, GC gc, int x1, int y1,
                     int x2, int y2) {
  const int width = line_width(display, gc);
  if (width > 1 && x1 != x2 && y1 != y2) {
    const std::pair<int, int> ends[] = {{x1, y1}, {x2, y2}};
    note(ends, width);
  } else if (width > 0) {
    const std::pair<int, int> end[] = {{x2, y2}};
    note(end, 1);
  }
  return __real_XDrawLine(display, d, gc, x1, y1, x2, y2);
}

}  // extern "C"
