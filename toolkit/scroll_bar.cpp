/*
 * Maps a scroll range to a thumb on a vertical track and turns mouse input back into a new first
 * line. Drawing, paging and dragging share one thumb calculation, so clicks match what is shown. A
 * press on the thumb starts a drag that lasts until release; the caller's range is changed in
 * place.
 */
#include "toolkit/scroll_bar.h"

#include <algorithm>

#include "draw/shapes.h"
#include "toolkit/paint.h"

namespace torvane {

void ScrollBar::thumb(const ScrollRange& r, int& top, int& bottom) const {
  const int track = y2 - y1;
  // needed(r) must rule out a zero total and a zero last_first(), as both are divisors below.
  if (!needed(r) || track <= 0) {
    top = y1;
    bottom = y2;
    return;
  }
  // Capping the minimum at the track keeps the clamp's bounds in order on a very short track.
  const int h = std::clamp(static_cast<int>(static_cast<long long>(track) *
                                            r.shown / r.total),
                           std::min(kMinThumb, track), track);
  const int first = std::clamp(r.first, 0, r.last_first());
  top = y1 + static_cast<int>(static_cast<long long>(track - h) * first /
                              r.last_first());
  bottom = top + h;
}

bool ScrollBar::press(int x, int y, ScrollRange& r) {
  if (!needed(r) || !hit_test(x1, y1, x2, y2, x, y)) return false;
  int top, bottom;
  thumb(r, top, bottom);
  if (y < top) {
    r.first = std::max(0, r.first - r.shown);
  } else if (y >= bottom) {
    r.first = std::min(r.last_first(), r.first + r.shown);
  } else {
    dragging = true;
    // Remembering where the thumb was held stops it jumping to the pointer on the first drag.
    grab = y - top;
  }
  return true;
}

bool ScrollBar::drag(int y, ScrollRange& r) const {
  if (!dragging || !needed(r)) return false;
  int top, bottom;
  thumb(r, top, bottom);
  const int travel = (y2 - y1) - (bottom - top);
  // Inverts the thumb position, with half the travel added to round: with travel 80 and
  // last_first() 8, 14 pixels down gives 1 and 15 gives 2.
  const int to = travel <= 0 ? 0
                             : static_cast<int>(
                                   (static_cast<long long>(y - grab - y1) *
                                        r.last_first() +
                                    travel / 2) /
                                   travel);
  const int first = std::clamp(to, 0, r.last_first());
  // False here means nothing moved, though the drag goes on.
  if (first == r.first) return false;
  r.first = first;
  return true;
}

bool ScrollBar::release() {
  const bool was = dragging;
  dragging = false;
  return was;
}

void ScrollBar::draw(Display* display, Drawable drawable, GC gc,
                     const ScrollRange& r, unsigned long track,
                     unsigned long thumb_pixel) const {
  if (!needed(r) || x2 <= x1 || y2 <= y1) return;
  XSetForeground(display, gc, track);
  XFillRectangle(display, drawable, gc, x1, y1, xf::xsize(x2 - x1),
                 xf::xsize(y2 - y1));
  int top, bottom;
  thumb(r, top, bottom);
  XSetForeground(display, gc, thumb_pixel);
  XFillRectangle(display, drawable, gc, x1 + 2, top, xf::xsize(x2 - x1 - 4),
                 xf::xsize(bottom - top));
}

int wheel_first(const ScrollRange& r, int button) {
  int first = r.first;
  if (button == kWheelUp) first -= kWheelLines;
  if (button == kWheelDown) first += kWheelLines;
  return std::clamp(first, 0, r.last_first());
}

}  // namespace torvane
