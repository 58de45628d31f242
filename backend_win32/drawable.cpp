// Back buffers: top-down 32-bit DIB sections, one word 0x00RRGGBB per
// pixel, and their presentation on the window.
#include <algorithm>
#include <cstring>

#include "backend_win32/state.h"

namespace vtx {

// Drawing goes into a memory DC whose pixels the CPU can also address, and changes are gathered
// into one damage rectangle per drawable, which present copies to the window and empties. make_dib
// sets the drawable's fields only once its GDI objects exist, so a failure leaves the drawable as
// it was. Resizing builds a second buffer, copies the overlap and then swaps it in.
bool make_dib(DrawableImpl& d, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap =
      CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = bitmap != nullptr ? CreateCompatibleDC(screen) : nullptr;
  ReleaseDC(nullptr, screen);
  if (bitmap == nullptr || dc == nullptr || bits == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (dc != nullptr) DeleteDC(dc);
    return false;
  }
  SelectObject(dc, bitmap);
  d.dc = dc;
  d.bitmap = bitmap;
  d.pixels = static_cast<uint32_t*>(bits);
  d.width = width;
  d.height = height;
  return true;
}

// The DC goes first, since GDI does not delete a bitmap still selected into one. Clearing the
// fields makes a second call harmless.
void free_dib(DrawableImpl& d) {
  if (d.dc != nullptr) DeleteDC(d.dc);
  if (d.bitmap != nullptr) DeleteObject(d.bitmap);
  d.dc = nullptr;
  d.bitmap = nullptr;
  d.selected = DrawableImpl::Selected{};
  d.pixels = nullptr;
  d.width = 0;
  d.height = 0;
}

// GDI cannot delete a font while a DC holds it, so each buffer using this one gets a stock font
// instead.
void release_font(HFONT font) {
  for (auto& d : g_drawables) {
    if (d->selected.font != font || d->dc == nullptr) continue;
    SelectObject(d->dc, GetStockObject(SYSTEM_FONT));
    d->selected.font = nullptr;
  }
}

void fill_pixels(DrawableImpl& d, int x, int y, int width, int height,
                 uint32_t pixel) {
  // Clips to the buffer: x = -5 with width 20 on a buffer 10 wide fills columns 0 to 9.
  const int x1 = std::max(x, 0);
  const int y1 = std::max(y, 0);
  const int x2 = std::min(x + width, d.width);
  const int y2 = std::min(y + height, d.height);
  if (d.pixels == nullptr || x1 >= x2 || y1 >= y2) return;
  // GDI's solid fill, several times as fast as a loop over the words under
  // Wine; the DC holds no clip region between requests, and FillRect
  // leaves the selected brush alone.
  const RECT r{x1, y1, x2, y2};
  // COLORREF keeps red in the low byte, the reverse of the pixel word, so the channels are taken
  // apart: 0xFF8000 becomes RGB(255, 128, 0).
  HBRUSH brush = CreateSolidBrush(
      RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
  FillRect(d.dc, &r, brush);
  DeleteObject(brush);
  add_damage(d, r);
}

void resize_dib(DrawableImpl& d, int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (width == d.width && height == d.height) return;
  DrawableImpl fresh;
  fresh.background = d.background;
  // On failure the old buffer stays in use at its old size.
  if (!make_dib(fresh, width, height)) return;
  fill_pixels(fresh, 0, 0, width, height, d.background & 0xFFFFFF);
  if (d.pixels != nullptr) {
    // GDI batches its calls; the fill above, if still pending, would overwrite the rows copied
    // below.
    GdiFlush();
    const int rows = std::min(d.height, height);
    const int cols = std::min(d.width, width);
    // Row by row, as the strides differ: going from width 100 to 150, row 2 moves from word 200 to
    // word 300.
    for (int row = 0; row < rows; ++row) {
      std::memcpy(fresh.pixels + static_cast<size_t>(row) * width,
                  d.pixels + static_cast<size_t>(row) * d.width,
                  static_cast<size_t>(cols) * 4);
    }
  }
  free_dib(d);
  d.dc = fresh.dc;
  d.bitmap = fresh.bitmap;
  d.pixels = fresh.pixels;
  d.width = width;
  d.height = height;
  d.damage = RECT{0, 0, width, height};
}

// Keeps a single bounding box, so two small changes in opposite corners mark the whole buffer.
void add_damage(DrawableImpl& d, RECT r) {
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, d.width);
  r.bottom = std::min<LONG>(r.bottom, d.height);
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (IsRectEmpty(&d.damage)) {
    d.damage = r;
  } else {
    UnionRect(&d.damage, &d.damage, &r);
  }
}

void present(DrawableImpl& d, bool all) {
  if (!d.is_window || d.hwnd == nullptr || d.pixels == nullptr) return;
  RECT r = all ? RECT{0, 0, d.width, d.height} : d.damage;
  d.damage = RECT{0, 0, 0, 0};
  if (IsRectEmpty(&r)) return;
  HDC dc = GetDC(d.hwnd);
  if (dc == nullptr) return;
  BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, d.dc, r.left,
         r.top, SRCCOPY);
  ReleaseDC(d.hwnd, dc);
}

void present_all() {
  for (auto& d : g_drawables) {
    // Unmapped windows keep their damage for a later call.
    if (d->is_window && d->mapped) present(*d, false);
  }
  GdiFlush();
}

}  // namespace vtx
