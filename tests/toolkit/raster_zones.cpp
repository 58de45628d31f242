#include "tests/toolkit/raster_zones.h"

#include <algorithm>
#include <cmath>
#include <numbers>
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

// The part of the box's ellipse that the arc runs along (and, when filled,
// its centre), sampled at every degree.
void note_arc(Display* display, GC gc, int x, int y, unsigned w, unsigned h,
              int angle1, int angle2, bool fill) {
  const double cx = x + w / 2.0, cy = y + h / 2.0;
  std::vector<std::pair<int, int>> points;
  const int steps = std::min(std::abs(angle2), 360 * 64) / 64 + 1;
  for (int i = 0; i <= steps; ++i) {
    const double a =
        (angle1 + static_cast<double>(angle2) * i / steps) / 64.0 * std::numbers::pi / 180;
    points.emplace_back(static_cast<int>(std::lround(cx + std::cos(a) * w / 2)),
                        static_cast<int>(std::lround(cy - std::sin(a) * h / 2)));
  }
  if (fill) points.emplace_back(static_cast<int>(cx), static_cast<int>(cy));
  note(points, std::max(line_width(display, gc), 1) + 1);
}

}  // namespace

std::vector<Zone> take_raster_zones() { return std::exchange(g_zones, {}); }

}  // namespace torvane::testing

using torvane::testing::line_width;
using torvane::testing::note;
using torvane::testing::note_arc;

extern "C" {

int __real_XDrawArc(Display*, Drawable, GC, int, int, unsigned, unsigned, int,
                    int);
int __real_XFillArc(Display*, Drawable, GC, int, int, unsigned, unsigned, int,
                    int);
int __real_XDrawLine(Display*, Drawable, GC, int, int, int, int);

int __wrap_XDrawArc(Display* display, Drawable d, GC gc, int x, int y,
                    unsigned w, unsigned h, int angle1, int angle2) {
  note_arc(display, gc, x, y, w, h, angle1, angle2, false);
  return __real_XDrawArc(display, d, gc, x, y, w, h, angle1, angle2);
}

int __wrap_XFillArc(Display* display, Drawable d, GC gc, int x, int y,
                    unsigned w, unsigned h, int angle1, int angle2) {
  note_arc(display, gc, x, y, w, h, angle1, angle2, true);
  return __real_XFillArc(display, d, gc, x, y, w, h, angle1, angle2);
}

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
