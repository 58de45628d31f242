#include "toolkit/check_button.h"

#include "draw/shapes.h"
#include "toolkit/paint.h"
#include "toolkit/widget.h"

namespace torvane {
namespace {

// The side as X counts it: the frame runs from bx to bx + 15 and so covers 16 pixels.
constexpr int kBox = 15;

}  // namespace

GtkCheckButton::GtkCheckButton(Display* display, int screen, Window window,
                               GC gc, SStyle_Manager* manager, int x, int y,
                               int width, int height) {
  place(*this, display, screen, window, gc, manager, x, y, width, height);
}

void GtkCheckButton::set_active(bool b) {
  // Returning here also leaves a dash in place when the state does not change.
  if (active == b) return;
  active = b;
  inconsistent = false;
  if (toggled) toggled(b);
}

bool GtkCheckButton::on_button_press(int x, int y, int button) {
  return arm(*this, x, y, button);
}

bool GtkCheckButton::on_button_release(int x, int y, int button) {
  return disarm(*this, x, y, button, [this] { click(); });
}

void GtkCheckButton::click() {
  active = !active;
  inconsistent = false;
  if (toggled) toggled(active);
  if (clicked) clicked();
}

bool GtkCheckButton::on_key(KeySym k, const char*) {
  if (!has_focus || !sensitive || !visible || k != XK_space) return false;
  click();
  return true;
}

void GtkCheckButton::draw() {
  if (!visible) return;
  const SStyle style = resolve_style(*this);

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

  draw_text_line(display, window, gc, style, label_x, y1, y2,
                 fit_text(style, text, x2 - label_x));
  if (has_focus) {
    XSetForeground(display, gc, style.border);
    xf::draw_rounded_outline(display, window, gc, style, x1, y1, x2, y2);
  }
}

}  // namespace torvane
