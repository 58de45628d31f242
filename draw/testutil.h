// Helpers for the GoogleTest programs of the drawing helpers and the
// toolkit, which run against a real X server (tests/toolkit/with_xvfb.py
// starts one). Test code only.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "draw/xlib.h"

namespace torvane::testing {

// The display named by $DISPLAY, opened on first use and kept for the whole
// process (the caches are keyed by display pointer, so one display per
// process keeps them valid). Aborts the test program when there is none.
Display* test_display();

// What the code under test asked of Xlib. The test programs are linked with
// XAllocColor, XLoadQueryFont and XFlush wrapped (-Wl,--wrap), so these
// counts see every call made from our own code.
struct XlibCalls {
  int alloc_color = 0;
  XColor last_color{};  // the last request, as passed to XAllocColor
  bool fail_alloc_color = false;
  int load_font = 0;
  std::string last_font;
  std::set<std::string> unloadable_fonts;  // XLoadQueryFont yields null
  int flush = 0;
};
XlibCalls& xlib_calls();

// An off-screen drawing surface of the default depth with a GC of its own.
class Surface {
 public:
  Surface(int width, int height);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  Display* display() const { return display_; }
  int screen() const { return screen_; }
  Pixmap pixmap() const { return pixmap_; }
  GC gc() const { return gc_; }

  // Fills the whole surface with an 8-bit colour.
  void clear(int r, int g, int b);
  // The pixel of an 8-bit colour on this surface's screen.
  unsigned long rgb(int r, int g, int b) const;
  // The pixel at (x, y), read back from the server.
  unsigned long pixel(int x, int y) const;
  // How many pixels of the rectangle x..x+w-1, y..y+h-1 equal `value`.
  int count(int x, int y, int w, int h, unsigned long value) const;
  // The pixels of that rectangle, row by row.
  std::vector<unsigned long> pixels(int x, int y, int w, int h) const;

 private:
  Display* display_;
  int screen_;
  int width_;
  int height_;
  Pixmap pixmap_;
  GC gc_;
};

}  // namespace torvane::testing
