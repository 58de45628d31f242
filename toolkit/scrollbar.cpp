/*
 * Each input handler has the ScrollBar work out a new first line and hands it to move_to, which
 * stores it and calls the owner back only when it differs.
 */
#include "toolkit/scrollbar.h"

#include "toolkit/paint.h"
#include "toolkit/widget.h"

namespace torvane {

GtkScrollbar::GtkScrollbar(Display* display, int screen, Window window, GC gc,
                           SStyle_Manager* manager, int x, int y, int width,
                           int height) {
  place(*this, display, screen, window, gc, manager, x, y, width, height);
}

bool GtkScrollbar::move_to(int first) {
  if (first == range.first) return false;
  range.first = first;
  // The range is updated first, so the callback already finds the new position there.
  if (scrolled) scrolled(first);
  return true;
}

bool GtkScrollbar::on_button_press(int x, int y, int button) {
  if (!visible || !sensitive || !ScrollBar::needed(range) ||
      !on_widget(*this, x, y)) {
    return false;
  }
  set_rect(bar, x1, y1, x2, y2);
  if (button == kWheelUp || button == kWheelDown) {
    // At either end the notch is still taken, though first stays put and scrolled is not called.
    move_to(wheel_first(range, button));
    return true;
  }
  if (button != 1) return false;
  // A copy, because press changes first itself: given range directly, move_to would find 50 equal
  // to 50 after a page from 0 and never call scrolled.
  ScrollRange r = range;
  if (!bar.press(x, y, r)) return false;
  move_to(r.first);
  return true;
}

bool GtkScrollbar::on_motion(int /*x*/, int y) {
  ScrollRange r = range;
  return bar.drag(y, r) && move_to(r.first);
}

bool GtkScrollbar::on_button_release(int /*x*/, int /*y*/, int button) {
  return button == 1 && bar.release();
}

void GtkScrollbar::draw() {
  if (!visible) return;
  set_rect(bar, x1, y1, x2, y2);
  bar.draw(display, window, gc, range, pixel_of(display, screen, track_rgb),
           pixel_of(display, screen, thumb_rgb));
}

}  // namespace torvane
