// Client-side images over caller memory, and the transfers between images
// and back buffers.
#include <cstdlib>
#include <cstring>

#include "backend_win32/gc.h"

using namespace vtx;

namespace {

// Makes XImage records over pixel memory and copies pixels between them and a drawable's back
// buffer. XCreateImage wraps the caller's memory, while XGetImage allocates its own; XDestroyImage
// releases either with std::free, so the data must come from malloc or calloc. Pixels take one bit
// or 32 bits, a difference that XGetPixel hides from XPutImage. Before a transfer touches the
// drawable's DIB memory directly it calls GdiFlush, because GDI may still hold batched drawing for
// it.
bool in_image(const XImage* image, int x, int y) {
  return image != nullptr && image->data != nullptr && x >= 0 && y >= 0 &&
         x < image->width && y < image->height;
}

XImage* sub_image(XImage*, int, int, unsigned int, unsigned int) {
  return nullptr;
}

int add_pixel(XImage*, long) { return 0; }

XImage* new_image(unsigned int depth, int format, int offset, char* data,
                  unsigned int width, unsigned int height, int bitmap_pad,
                  int bytes_per_line) {
  auto* image = static_cast<XImage*>(std::calloc(1, sizeof(XImage)));
  if (image == nullptr) return nullptr;
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->xoffset = offset;
  image->format = format;
  image->data = data;
  image->byte_order = LSBFirst;
  image->bitmap_unit = 32;
  image->bitmap_bit_order = LSBFirst;
  image->bitmap_pad = bitmap_pad != 0 ? bitmap_pad : 32;
  image->depth = static_cast<int>(depth);
  // Depths 0 and 1 are packed bitmaps; all others use four bytes a pixel, depth 24 included.
  image->bits_per_pixel = depth < 2 ? 1 : 32;
  // When 0, the row size follows from the width: 10 pixels take (10 + 7) / 8 = 2 bytes at one bit,
  // or 40 at 32 bits. bitmap_pad plays no part, so a caller with padded rows has to pass the size.
  image->bytes_per_line =
      bytes_per_line != 0 ? bytes_per_line
      : image->bits_per_pixel == 1 ? static_cast<int>((width + 7) / 8)
                                   : static_cast<int>(width * 4);
  image->red_mask = 0xFF0000;
  image->green_mask = 0xFF00;
  image->blue_mask = 0xFF;
  image->f.create_image = XCreateImage;
  image->f.destroy_image = XDestroyImage;
  image->f.get_pixel = XGetPixel;
  image->f.put_pixel = XPutPixel;
  image->f.sub_image = sub_image;
  image->f.add_pixel = add_pixel;
  return image;
}

}  // namespace

extern "C" {

XImage* XCreateImage(Display*, Visual*, unsigned int depth, int format,
                     int offset, char* data, unsigned int width,
                     unsigned int height, int bitmap_pad, int bytes_per_line) {
  return new_image(depth, format, offset, data, width, height, bitmap_pad,
                   bytes_per_line);
}

int XDestroyImage(XImage* image) {
  if (image == nullptr) return 0;
  // A caller that wants to keep the pixel memory must set data to null first; freeing null does
  // nothing.
  std::free(image->data);
  std::free(image);
  return 1;
}

unsigned long XGetPixel(XImage* image, int x, int y) {
  if (!in_image(image, x, y)) return 0;
  const auto* row = reinterpret_cast<const unsigned char*>(image->data) +
                    static_cast<size_t>(y) * image->bytes_per_line;
  // The lowest bit is the leftmost pixel: x = 10 reads bit 2 of byte 1.
  if (image->bits_per_pixel == 1) return (row[x / 8] >> (x % 8)) & 1;
  uint32_t word;
  // Copied bytewise because caller memory need not be aligned for a 32-bit read.
  std::memcpy(&word, row + 4 * static_cast<size_t>(x), 4);
  return word & 0xFFFFFF;
}

int XPutPixel(XImage* image, int x, int y, unsigned long pixel) {
  if (!in_image(image, x, y)) return 0;
  auto* row = reinterpret_cast<unsigned char*>(image->data) +
              static_cast<size_t>(y) * image->bytes_per_line;
  if (image->bits_per_pixel == 1) {
    const auto bit = static_cast<unsigned char>(1u << (x % 8));
    // Any nonzero pixel sets the bit, not just 1.
    row[x / 8] = static_cast<unsigned char>(pixel != 0 ? row[x / 8] | bit
                                                       : row[x / 8] & ~bit);
    return 1;
  }
  const uint32_t word = static_cast<uint32_t>(pixel);
  std::memcpy(row + 4 * static_cast<size_t>(x), &word, 4);
  return 1;
}

XImage* XGetImage(Display*, Drawable drawable, int x, int y,
                  unsigned int width, unsigned int height, unsigned long,
                  int format) {
  Lock lock(mu());
  DrawableImpl* d = find_buffer(drawable);
  if (d == nullptr) return nullptr;
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  // Zeroed, so parts of the request outside the drawable read as 0. At least one byte is asked
  // for, since a zero-size calloc may return null and look like a failure.
  char* data = static_cast<char*>(std::calloc(bytes != 0 ? bytes : 1, 1));
  if (data == nullptr) return nullptr;
  XImage* image = new_image(32, format, 0, data, width, height, 32,
                            static_cast<int>(width * 4));
  if (image == nullptr) {
    std::free(data);
    return nullptr;
  }
  GdiFlush();
  auto* out = reinterpret_cast<uint32_t*>(data);
  for (int row = 0; row < static_cast<int>(height); ++row) {
    const int sy = y + row;
    if (sy < 0 || sy >= d->height) continue;
    for (int col = 0; col < static_cast<int>(width); ++col) {
      const int sx = x + col;
      // With x = -3 the first three columns are skipped and stay 0.
      if (sx < 0 || sx >= d->width) continue;
      out[static_cast<size_t>(row) * width + col] =
          d->pixels[static_cast<size_t>(sy) * d->width + sx];
    }
  }
  return image;
}

int XPutImage(Display*, Drawable drawable, GC gc, XImage* image, int src_x,
              int src_y, int dest_x, int dest_y, unsigned int width,
              unsigned int height) {
  Lock lock(mu());
  DrawableImpl* d = find_buffer(drawable);
  if (d == nullptr || image == nullptr || image->data == nullptr) return 0;
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  _XGC* g = resolve_gc(gc);
  // Both paths copy pixel values unchanged; the GC matters only for its clip.
  const bool clipped =
      g != nullptr && (g->clip_mask != 0 || g->clip_rects_on);
  if (!clipped) {
    GdiFlush();
    for (int row = 0; row < h; ++row) {
      const int dy = dest_y + row;
      if (dy < 0 || dy >= d->height) continue;
      for (int col = 0; col < w; ++col) {
        const int dx = dest_x + col;
        if (dx < 0 || dx >= d->width) continue;
        // Source positions outside the image come back from XGetPixel as 0, and that 0 is written.
        d->pixels[static_cast<size_t>(dy) * d->width + dx] =
            static_cast<uint32_t>(XGetPixel(image, src_x + col, src_y + row));
      }
    }
    add_damage(*d, RECT{dest_x, dest_y, dest_x + w, dest_y + h});
    return 1;
  }
  // GDI applies a clip only to its own drawing, so the image is first copied into a temporary DIB
  // and then blitted through the clipped DC.
  DrawableImpl temp;
  if (!make_dib(temp, w, h)) return 0;
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      temp.pixels[static_cast<size_t>(row) * w + col] =
          static_cast<uint32_t>(XGetPixel(image, src_x + col, src_y + row));
    }
  }
  {
    // Lives in its own block so that the target DC is restored as soon as the blit is done.
    Applied applied(*d, *g, false);
    BitBlt(applied.dc(), dest_x, dest_y, w, h, temp.dc, 0, 0, SRCCOPY);
  }
  add_damage(*d, RECT{dest_x, dest_y, dest_x + w, dest_y + h});
  // Released by hand, since DrawableImpl holds raw handles and has no destructor to free them.
  free_dib(temp);
  return 1;
}

}  // extern "C"
