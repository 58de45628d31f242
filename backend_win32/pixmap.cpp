// Pixmaps: drawables without a window, cleared to 0 at creation.
#include "backend_win32/state.h"

using namespace vtx;

extern "C" {

// Creates pixmaps as 32-bit DIBs whatever their depth and appends them to g_drawables, so the new
// table size is the id. XCreateBitmapFromData builds on XCreatePixmap and expands each source bit
// to a pixel of 0 or 1. XFreePixmap releases the buffer but keeps the slot, so other ids stay
// valid.
Pixmap XCreatePixmap(Display*, Drawable, unsigned int width,
                     unsigned int height, unsigned int depth) {
  Lock lock(mu());
  if (g_display == nullptr) return 0;
  auto d = std::make_unique<DrawableImpl>();
  d->depth = depth;
  // A new DIB section's memory is zeroed.
  if (!make_dib(*d, static_cast<int>(width), static_cast<int>(height))) {
    return 0;
  }
  g_drawables.push_back(std::move(d));
  return static_cast<Pixmap>(g_drawables.size());
}

Pixmap XCreateBitmapFromData(Display* display, Drawable drawable,
                             const char* data, unsigned int width,
                             unsigned int height) {
  Lock lock(mu());
  const Pixmap id = XCreatePixmap(display, drawable, width, height, 1);
  DrawableImpl* d = find_buffer(id);
  if (d == nullptr || data == nullptr) return id;
  // Source rows start on whole bytes: a width of 10 gives a stride of 2.
  const size_t stride = (width + 7) / 8;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      const unsigned char b = bytes[y * stride + x / 8];
      d->pixels[static_cast<size_t>(y) * width + x] = (b >> (x % 8)) & 1;
    }
  }
  return id;
}

int XFreePixmap(Display*, Pixmap pixmap) {
  Lock lock(mu());
  DrawableImpl* d = find_drawable(pixmap);
  // Windows and the root share the id range with pixmaps and are refused here.
  if (d == nullptr || d->is_window || d->is_root) return 0;
  free_dib(*d);
  return 1;
}

}  // extern "C"
