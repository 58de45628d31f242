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
  if (!has_list(tab) || !inside(layout.list, x, y)) return false;
  if (button == 1) {
    // A press on a row brings its change into the preview; the row's
    // widgets take the press as well.
    const int row = (y - layout.list.y - 4) / kRowHeight;
    if (row >= 0 && row < kListRows &&
        row_widgets[static_cast<std::size_t>(row)].select_check.visible) {
      show_row_change(row);
      dirty = true;
    }
    return false;
  }
  if (button != 4 && button != 5) return false;
  scroll += button == 4 ? -3 : 3;
  rebuild_rows();
  dirty = true;
  return true;
}

bool TorvaneWindow::take_key(const KeyInput& key) {
  if (!has_list(tab)) return false;
  // Ctrl+Home and Ctrl+End take the list to its ends, unless the preview
  // has the focus and goes to the ends of its own text.
  const bool ends = (key.state & ControlMask) != 0 &&
                    (key.keysym == XK_Home || key.keysym == XK_End) &&
                    !preview_view.has_focus;
  if (ends) {
    scroll = key.keysym == XK_Home ? 0 : static_cast<int>(rows.size());
    rebuild_rows();
    dirty = true;
    return true;
  }
  if (key.keysym != kPageUp && key.keysym != kPageDown) return false;
  scroll += key.keysym == kPageUp ? -10 : 10;
  rebuild_rows();
  dirty = true;
  return true;
}

}  // namespace torvane
