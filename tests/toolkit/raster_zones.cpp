/*
 * Notes a zone around the end point of each wrapped XDrawLine whose GC has a line width above 0,
 * then passes the request on unchanged. The zones gather in one list until take_raster_zones
 * empties it.
 */
#include "tests/toolkit/raster_zones.h"

#include <utility>

#include "draw/xlib.h"

namespace torvane::testing {
namespace {

std::vector<Zone> g_zones;

// The pixels around x, y.
void note_end(int x, int y) {
  // Three pixels each way: (10, 20) gives (9, 19)-(12, 22).
  g_zones.push_back(Zone{x - 1, y - 1, x + 2, y + 2});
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
using torvane::testing::note_end;

extern "C" {

int __real_XDrawLine(Display*, Drawable, GC, int, int, int, int);

int __wrap_XDrawLine(Display* display, Drawable d, GC gc, int x1, int y1,
                     int x2, int y2) {
  if (line_width(display, gc) > 0) note_end(x2, y2);
  return __real_XDrawLine(display, d, gc, x1, y1, x2, y2);
}

}  // extern "C"
