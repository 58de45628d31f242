#include "toolkit/button.h"

#include <utility>

#include "draw/shapes.h"
#include "toolkit/paint.h"

namespace torvane {

GtkButton::GtkButton(Display* display, int screen, Window window, GC gc,
                     SStyle_Manager* manager, int x, int y, int width,
                     int height)
    : display(display),
      screen(screen),
      window(window),
      gc(gc),
      manager(manager),
      x1(x),
      y1(y),
      x2(x + width),
      y2(y + height) {}

bool GtkButton::on_button_press(int x, int y, int button) {
  if (!visible || !hit_test(x1, y1, x2, y2, x, y) || !sensitive ||
      button != 1) {
    return false;
  }
  has_focus = true;
  pressed = true;
  return true;
}

bool GtkButton::on_button_release(int x, int y, int button) {
  if (!pressed || button != 1) return false;
  pressed = false;
  if (!visible || !hit_test(x1, y1, x2, y2, x, y)) return true;
  if (response_id != 0) {
    response_pending = true;
    last_response = response_id;
  }
  if (clicked) clicked();
  return true;
}

void GtkButton::draw() {
  if (!visible) return;
  SStyle style = manager->resolve(style_name);
  if (!sensitive) style.fg = pixel_of(display, screen, insensitive_rgb);
  if (pressed) std::swap(style.bg, style.bg_alt);
  const int w = x2 - x1;
  const int h = y2 - y1;

  xf::draw_polished(display, window, gc, style, x1, y1, x2, y2);
  if (is_default) {
    XSetForeground(display, gc, style.border);
    XDrawRectangle(display, window, gc, x1 + 1, y1 + 1,
                   w <= 2 ? 0u : xf::xsize(w - 2),
                   h <= 2 ? 0u : xf::xsize(h - 2));
  }
  if (style.font != nullptr) {
    draw_text(display, window, gc, style, style.fg,
              x1 + (w - text_width(style, text)) / 2,
              centred_baseline(style, y1, y2), text);
  }
  if (has_focus) {
    XSetForeground(display, gc, style.border);
    XDrawRectangle(display, window, gc, x1 + 3, y1 + 3, xf::xsize(w - 6),
                   xf::xsize(h - 6));
  }
  XFlush(display);
}

}  // namespace torvane
