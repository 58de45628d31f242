// Where the drawing library, not the toolkit, decides which pixels a shape
// covers: the far end of a line that has a width (X ends it with its cap
// before the end point, the Windows backend draws the end point too). A
// comparison of pictures drawn through X and through the Windows backend
// has to know where they are. Arcs and wide lines are not among them: the
// Windows backend covers the pixels X covers.
//
// A program that links raster_zones.cpp with -Wl,--wrap=XDrawLine has every
// such request noted here on its way to the library.
#pragma once

#include <vector>

namespace torvane::testing {

// A rectangle from (x1, y1) to (x2, y2), the far edges excluded.
struct Zone {
  int x1, y1, x2, y2;
};

// The zones of the requests made since the last call, in request order.
std::vector<Zone> take_raster_zones();

}  // namespace torvane::testing
