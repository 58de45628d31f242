// A vertical scroll bar over a list of lines, for the widgets that scroll:
// a track with a thumb sized to the part shown. A press on the thumb starts
// a drag, a press on the track above or below it pages, and the wheel
// moves three lines a notch. The owner keeps the first line shown and asks
// these functions where it goes.
#pragma once

#include "draw/xlib.h"

namespace torvane {

constexpr int kScrollBarWidth = 12;
constexpr int kWheelLines = 3;     // lines a wheel notch moves
constexpr int kMinThumb = 16;      // the shortest thumb in pixels
constexpr int kWheelUp = 4;        // the X buttons of the wheel
constexpr int kWheelDown = 5;

// What the bar scrolls: `total` lines, `shown` of them fit, from `first`.
struct ScrollRange {
  int total = 0;
  int shown = 0;
  int first = 0;
  int last_first() const { return total > shown ? total - shown : 0; }
};

struct ScrollBar {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the track
  bool dragging = false;
  int grab = 0;  // from the thumb's top to the pointer, while dragging

  // Whether there is anything to scroll.
  static bool needed(const ScrollRange& r) { return r.total > r.shown; }
  // The thumb's top and bottom (y2 exclusive) for the range.
  void thumb(const ScrollRange& r, int& top, int& bottom) const;
  // A button-1 press at (x, y): false when not on the track while needed.
  // On the thumb it starts a drag; above or below, `first` moves a page.
  bool press(int x, int y, ScrollRange& r);
  // While dragging: `first` follows the pointer. Returns whether it moved.
  bool drag(int y, ScrollRange& r) const;
  // Ends a drag; returns whether one was going on.
  bool release();
  // Paints the track in `track` and the thumb in `thumb` when needed.
  void draw(Display* display, Drawable drawable, GC gc, const ScrollRange& r,
            unsigned long track, unsigned long thumb) const;
};

// The first line after a wheel notch on button 4 (up) or 5 (down), clamped
// to the range; any other button leaves it.
int wheel_first(const ScrollRange& r, int button);

}  // namespace torvane
