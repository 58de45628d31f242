#include "toolkit/check_button.h"

#include "draw/shapes.h"
#include "toolkit/paint.h"

namespace torvane {
namespace {

constexpr int kBox = 15;

}  // namespace

GtkCheckButton::GtkCheckButton(Display* display, int screen, Window window,
                               GC gc, SStyle_Manager* manager, int x, int y,
                               int width, int height)
    : display(display),
      screen(screen),
      window(window),
      gc(gc),
      manager(manager),
      x1(x),
      y1(y),
      x2(x + width),
      y2(y + height) {}

void GtkCheckButton::set_active(bool b) {
  if (active == b) return;
  active = b;
  inconsistent = false;
  if (toggled) toggled(b);
}

bool GtkCheckButton::on_button_press(int x, int y, int button) {
  if (!visible || !hit_test(x1, y1, x2, y2, x, y) || !sensitive ||
      button != 1) {
    return false;
  }
  has_focus = true;
  pressed = true;
  return true;
}

bool GtkCheckButton::on_button_release(int x, int y, int button) {
  if (!pressed || button != 1) return false;
  pressed = false;
  if (!visible || !hit_test(x1, y1, x2, y2, x, y)) return true;
  active = !active;
  inconsistent = false;
  if (toggled) toggled(active);
  if (clicked) clicked();
  return true;
}

void GtkCheckButton::draw() {
  if (!visible) return;
  SStyle style = manager->resolve(style_name);
  if (!sensitive) style.fg = pixel_of(display, screen, insensitive_rgb);

  const int by = y1 + (y2 - y1 - kBox) / 2;
  const int bx = box_position == 1 ? x2 - 17 : x1 + 2;
  const int label_x = box_position == 1 ? x1 + 2 : x1 + 23;

  XSetForeground(display, gc, pixel_of(display, screen, box_rgb));
  xf::draw_shell(display, window, gc, bx, by, bx + kBox, by + kBox);
  XSetForeground(display, gc, style.border);
  XSetLineAttributes(display, gc, 1, LineSolid, CapButt, JoinMiter);
  XDrawRectangle(display, window, gc, bx, by, kBox, kBox);

  const int cy = (2 * by + kBox) / 2;
  const int cx = (2 * bx + kBox) / 2;
  if (inconsistent || active) {
    XSetForeground(display, gc, style.fg);
    XSetLineAttributes(display, gc, 2, LineSolid, CapButt, JoinMiter);
    if (inconsistent) {
      XDrawLine(display, window, gc, bx + 3, cy, bx + 12, cy);
    } else {
      XDrawLine(display, window, gc, cx - 5, cy, cx - 1, cy + 5);
      XDrawLine(display, window, gc, cx - 1, cy + 5, cx + 5, cy - 5);
    }
    XSetLineAttributes(display, gc, 1, LineSolid, CapButt, JoinMiter);
  }

  if (style.font != nullptr) {
    draw_text(display, window, gc, style, style.fg, label_x,
              centred_baseline(style, y1, y2), text);
  }
  if (has_focus) {
    XSetForeground(display, gc, style.border);
    xf::draw_rounded_outline(display, window, gc, style, x1, y1, x2, y2);
  }
  XFlush(display);
}

}  // namespace torvane
