/*
 * Gives tests one X connection, off-screen surfaces whose pixels can be read back, and a record of
 * selected Xlib calls. The linker sends calls to three Xlib functions to the wrappers here, which
 * update the record and then go on to the real function, unless a test has asked for a failure.
 * Nothing here resets the record, so counts carry over between tests of one process.
 */
#include "draw/testutil.h"

#include <cstdio>
#include <cstdlib>

#include "draw/color_cache.h"

extern "C" {
Status __real_XAllocColor(Display*, Colormap, XColor*);
XFontStruct* __real_XLoadQueryFont(Display*, const char*);
int __real_XFlush(Display*);

Status __wrap_XAllocColor(Display* d, Colormap cmap, XColor* color) {
  auto& calls = torvane::testing::xlib_calls();
  ++calls.alloc_color;
  // Copied before the real call, because XAllocColor overwrites the structure with the pixel and
  // the colour actually granted.
  calls.last_color = *color;
  if (calls.fail_alloc_color) return 0;
  return __real_XAllocColor(d, cmap, color);
}

XFontStruct* __wrap_XLoadQueryFont(Display* d, const char* name) {
  auto& calls = torvane::testing::xlib_calls();
  ++calls.load_font;
  calls.last_font = name;
  // The count and the name are already recorded, so a refused font still shows up as a request.
  if (calls.unloadable_fonts.count(name) != 0) return nullptr;
  return __real_XLoadQueryFont(d, name);
}

int __wrap_XFlush(Display* d) {
  ++torvane::testing::xlib_calls().flush;
  return __real_XFlush(d);
}
}

namespace torvane::testing {

Display* test_display() {
  static Display* display = [] {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
      std::fprintf(stderr,
                   "cannot open the X display; run the test under "
                   "tests/toolkit/with_xvfb.py\n");
      std::abort();
    }
    return d;
  }();
  return display;
}

XlibCalls& xlib_calls() {
  static XlibCalls calls;
  return calls;
}

Surface::Surface(int width, int height)
    : display_(test_display()),
      screen_(DefaultScreen(display_)),
      width_(width),
      height_(height) {
  pixmap_ =
      XCreatePixmap(display_, RootWindow(display_, screen_),
                    static_cast<unsigned>(width), static_cast<unsigned>(height),
                    static_cast<unsigned>(DefaultDepth(display_, screen_)));
  gc_ = XCreateGC(display_, pixmap_, 0, nullptr);
  // The contents of a new pixmap are undefined, so it is filled with black; the GC's foreground
  // stays black afterwards.
  clear(0, 0, 0);
}

Surface::~Surface() {
  XFreeGC(display_, gc_);
  XFreePixmap(display_, pixmap_);
  // Waits until the server has handled both frees, so an error from them surfaces here; False
  // keeps queued events.
  XSync(display_, False);
}

void Surface::clear(int r, int g, int b) {
  XSetForeground(display_, gc_, rgb(r, g, b));
  XFillRectangle(display_, pixmap_, gc_, 0, 0, static_cast<unsigned>(width_),
                 static_cast<unsigned>(height_));
}

unsigned long Surface::rgb(int r, int g, int b) const {
  return xf::alloc_color_cached(display_, screen_, r, g, b);
}

unsigned long Surface::pixel(int x, int y) const {
  XImage* image = XGetImage(display_, pixmap_, x, y, 1, 1, AllPlanes, ZPixmap);
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return p;
}

int Surface::count(int x, int y, int w, int h, unsigned long value) const {
  int n = 0;
  for (unsigned long p : pixels(x, y, w, h)) n += p == value ? 1 : 0;
  return n;
}

std::vector<unsigned long> Surface::pixels(int x, int y, int w, int h) const {
  // The rectangle must lie inside the pixmap, or XGetImage fails with BadMatch. Coordinates within
  // the image start at 0, not at x and y.
  XImage* image = XGetImage(display_, pixmap_, x, y, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  std::vector<unsigned long> out;
  out.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) out.push_back(XGetPixel(image, i, j));
  }
  XDestroyImage(image);
  return out;
}

}  // namespace torvane::testing
