// The window's own share of the event routing (the rest is the shell's):
// the new size, the wheel and the page keys over the list.
#include "app/window.h"

namespace torvane {
namespace {

constexpr KeySym kPageUp = 0xFF55;
constexpr KeySym kPageDown = 0xFF56;

bool inside(const Rect& r, int x, int y) {
  return r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h;
}

}  // namespace

void TorvaneWindow::resized() { relayout(); }

bool TorvaneWindow::take_press(int x, int y, int button) {
  if (!has_list(tab) || (button != 4 && button != 5) ||
      !inside(layout.list, x, y))
    return false;
  scroll += button == 4 ? -3 : 3;
  rebuild_rows();
  dirty = true;
  return true;
}

bool TorvaneWindow::take_key(const KeyInput& key) {
  if (!has_list(tab) || (key.keysym != kPageUp && key.keysym != kPageDown))
    return false;
  scroll += key.keysym == kPageUp ? -10 : 10;
  rebuild_rows();
  dirty = true;
  return true;
}

}  // namespace torvane
