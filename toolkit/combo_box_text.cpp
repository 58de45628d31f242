/*
 * Runs a drop-down list: a face showing the active item and, while open, a popup of rows below it.
 * Keys and clicks move `active` and keep `text` equal to that item, then call `changed`;
 * append_text() and set_active_text() do the same without the call. Hit testing, the scroll bar
 * and draw() work from the same geometry (y2 + 2, popup_w(), popup_rows() and kRow), so a change
 * to one must be made in all. popup_scroll is the index of the item in the first visible row.
 */
#include "toolkit/combo_box_text.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "draw/shapes.h"
#include "sys/utf8.h"
#include "toolkit/keys.h"
#include "toolkit/paint.h"
#include "toolkit/widget.h"

namespace torvane {
namespace {

// Height of a popup row in pixels.
constexpr int kRow = 20;

}  // namespace

GtkComboBoxText::GtkComboBoxText(Display* display, int screen, Window window,
                                 GC gc, SStyle_Manager* manager, int x, int y,
                                 int width, int height) {
  place(*this, display, screen, window, gc, manager, x, y, width, height);
  for (const char* item : {"Small", "Medium", "Large", "Extra Large"}) {
    append_text(item);
  }
  // Set after the loop, since items[1] must exist and append_text() may already have made the
  // first item active.
  active = 1;
  text = items[1];
}

int GtkComboBoxText::popup_rows() const { return std::min(max_rows, count()); }

bool GtkComboBoxText::in_popup(int x, int y) const {
  return hit_test(x1, y2 + 2, x1 + popup_w(), y2 + 2 + popup_rows() * kRow, x,
                  y);
}

// More than a getter: it also places the bar, one pixel inside the popup's right edge, so it must
// run before the bar is pressed, dragged or drawn. With y2 = 54 and 4 rows, the bar runs from y =
// 57 to 135.
ScrollRange GtkComboBoxText::scroll_range() {
  const int rows = popup_rows();
  set_rect(bar, x1 + popup_w() - 1 - kScrollBarWidth, y2 + 3, x1 + popup_w() - 1,
           y2 + 2 + rows * kRow - 1);
  return {count(), rows, popup_scroll};
}

// Scrolls no further than needed to show item i. With 5 rows and popup_scroll 0, item 7 gives 7 -
// 5 + 1 = 3, so items 3 to 7 show and 7 is the last row.
void GtkComboBoxText::scroll_to(int i) {
  const int rows = popup_rows();
  if (i < popup_scroll) popup_scroll = i;
  if (i >= popup_scroll + rows) popup_scroll = i - rows + 1;
  popup_scroll = std::clamp(popup_scroll, 0, scroll_range().last_first());
}

void GtkComboBoxText::open_list() {
  popup_open = true;
  if (active >= 0) scroll_to(active);
}

void GtkComboBoxText::append_text(const std::string& s) {
  items.push_back(s);
  // The first item added to a list with no selection becomes the active one.
  if (active < 0) {
    active = 0;
    text = items[0];
  }
}

void GtkComboBoxText::set_active_text(const std::string& s) {
  // An unknown text leaves the selection as it was; of equal items the first is taken.
  auto it = std::find(items.begin(), items.end(), s);
  if (it == items.end()) return;
  active = static_cast<int>(it - items.begin());
  text = *it;
}

void GtkComboBoxText::choose(int i) {
  // An index outside the list is ignored and leaves the popup open.
  if (i < 0 || i >= count()) return;
  const int old = active;
  active = i;
  text = items[static_cast<std::size_t>(i)];
  popup_open = false;
  // Called last, so the callback sees the new selection and a closed list. Choosing the item
  // already active closes the list without a call.
  if (i != old && changed) changed();
}

bool GtkComboBoxText::on_key(KeySym k, const char* t) {
  if (!has_focus || !sensitive) return false;
  if (k == XK_Down || k == XK_Up) {
    // The arrows don't wrap: at either end the key is not taken and an open list stays open. With
    // nothing active (-1), Down selects item 0 and Up is not taken.
    const int i = k == XK_Down ? active + 1 : active - 1;
    if (k == XK_Up && active <= 0) return false;
    if (i >= count()) return false;
    active = i;
    text = items[static_cast<std::size_t>(i)];
    popup_open = false;
    if (changed) changed();
    return true;
  }
  // Space only opens the list. Once it is open, space goes on to the search below, as the first
  // letter of an item might.
  if (is_return(k) || (k == XK_space && !popup_open)) {
    if (popup_open) {
      popup_open = false;
    } else {
      open_list();
    }
    return true;
  }
  if (k == XK_Escape) {
    popup_open = false;
    return true;
  }
  const std::string_view typed = t != nullptr ? t : "";
  if (!popup_open || typed.empty() || count() == 0) return false;
  const auto folded = [](char c) {
    // Folds ASCII letters only, whose cases lie 32 apart; the bytes of other characters must match
    // exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  };
  // Byte length of the first typed character, so one of several bytes is compared whole.
  const std::size_t n = utf8_next(typed, 0);
  const std::string_view key = typed.substr(0, n);
  // Starts after the active item and wraps round to it last, so repeating a letter cycles through
  // its matches. With the four initial items and Medium (1) active, "l" finds Large at step 1,
  // while "m" tries 2, 3 and 0 before coming back to 1, which is no change.
  for (int step = 1; step <= count(); ++step) {
    const int i = ((active < 0 ? -1 : active) + step) % count();
    const std::string& item = items[static_cast<std::size_t>(i)];
    // Too short to match, and comparing would read past its end.
    if (item.size() < n) continue;
    bool same = true;
    for (std::size_t b = 0; b < n && same; ++b) same = folded(item[b]) == folded(key[b]);
    if (!same) continue;
    const int old = active;
    active = i;
    text = item;
    // Moves the hover along, because draw() highlights both the hovered and the active row. The
    // list stays open, unlike after an arrow key.
    hover = i;
    scroll_to(i);
    if (i != old && changed) changed();
    return true;
  }
  return true;  // typed into the open list: taken, even with no match
}

bool GtkComboBoxText::on_button_press(int x, int y, int button) {
  // The wheel is handled before the pressable() test and only over the open popup; it moves the
  // view, not the selection.
  if ((button == kWheelUp || button == kWheelDown) && visible && sensitive &&
      popup_open && in_popup(x, y)) {
    popup_scroll = wheel_first(scroll_range(), button);
    return true;
  }
  if (!pressable(*this, button)) return false;
  if (popup_open && in_popup(x, y)) {
    ScrollRange r = scroll_range();
    // The bar lies over the right end of the rows, so it is tried first; otherwise a press on it
    // would choose an item. The press works on the local range, whose new first row is stored
    // back.
    if (bar.press(x, y, r)) {
      popup_scroll = r.first;
      return true;
    }
    choose(row_at(y));
    return true;
  }
  if (on_widget(*this, x, y)) {
    if (popup_open) {
      popup_open = false;
    } else {
      open_list();
    }
    has_focus = true;
    pressed = true;
    return true;
  }
  // A press elsewhere closes the list but is reported as not taken, so the caller can still pass
  // it on.
  popup_open = false;
  return false;
}

bool GtkComboBoxText::on_button_release(int /*x*/, int /*y*/, int button) {
  if (button != 1) return false;
  // Read before both states are cleared. The position doesn't matter: a press or drag begun here
  // ends here, wherever the pointer is.
  const bool was = pressed || bar.dragging;
  pressed = false;
  bar.release();
  return was;
}

bool GtkComboBoxText::on_motion(int x, int y) {
  // Comes before the popup test, so a drag goes on when the pointer leaves the popup. True is
  // returned only when the view or the hovered row has changed.
  if (bar.dragging) {
    ScrollRange r = scroll_range();
    if (!bar.drag(y, r)) return false;
    popup_scroll = r.first;
    return true;
  }
  if (!visible || !popup_open || !in_popup(x, y)) return false;
  const int row = row_at(y);
  if (row == hover) return false;
  hover = row;
  return true;
}

void GtkComboBoxText::draw() {
  if (!visible) return;
  SStyle style = resolve_style(*this);
  // Pressed, the face darkens as a button's does; the open list keeps the
  // face as it is, so its text stays readable.
  if (pressed) std::swap(style.bg, style.bg_alt);

  xf::draw_polished(display, window, gc, style, x1, y1, x2, y2);
  if (active >= 0 && active < count()) {
    // The text may run from x1 + 8 to 4 pixels before the divider at x2 - 24: on a face from x = 0
    // to 150 that is 114 pixels.
    draw_text_line(display, window, gc, style, x1 + 8, y1, y2,
                   fit_text(style, items[static_cast<std::size_t>(active)],
                            x2 - 24 - 4 - (x1 + 8)));
  }

  // A box too narrow for a face keeps only its arrow.
  if (x2 - 24 > x1 + 2) {
    XSetForeground(display, gc, style.border);
    XDrawLine(display, window, gc, x2 - 24, y1 + 3, x2 - 24, y2 - 3);
  }
  XSetForeground(display, gc, style.fg);
  const int m = (y1 + y2) / 2;
  // Six lines, each one pixel shorter at both ends than the one above, form a triangle pointing
  // down, from 12 pixels across to 2.
  for (int k = 0; k <= 5; ++k) {
    XDrawLine(display, window, gc, x2 - 18 + k, m - 3 + k, x2 - 6 - k,
              m - 3 + k);
  }
  if (has_focus) {
    draw_inset_frame(display, window, gc, style.border, x1, y1, x2, y2, 3);
  }

  if (popup_open) {
    const int pw = popup_w();
    const int rows = popup_rows();
    XSetForeground(display, gc, pixel_of(display, screen, popup_rgb));
    XFillRectangle(display, window, gc, x1, y2 + 2, xf::xsize(pw),
                   xf::xsize(rows * kRow));
    // The frame follows the fill, which would otherwise cover its top and left edges.
    XSetForeground(display, gc, style.border);
    XDrawRectangle(display, window, gc, x1, y2 + 2, xf::xsize(pw),
                   xf::xsize(rows * kRow));
    const unsigned long highlight = pixel_of(display, screen, highlight_rgb);
    for (int r = 0; r < rows; ++r) {
      const int t = r + popup_scroll;
      // A negative popup_scroll leaves the rows before the first item empty
      // rather than reading before the list.
      if (t < 0) continue;
      if (t >= count()) break;
      // One pixel below the frame's top line. The highlight is 19 high and pw - 2 wide, which
      // keeps it inside the frame and leaves a one-pixel gap between rows.
      const int yr = y2 + 3 + kRow * r;
      if (t == hover || t == active) {
        XSetForeground(display, gc, highlight);
        XFillRectangle(display, window, gc, x1 + 1, yr, xf::xsize(pw - 2),
                       kRow - 1);
      }
      // The baseline centres the font in the row: ascent 11 and descent 3 give (11 - 3 + 20) / 2 -
      // 1 = 13 pixels below yr. The right limit leaves room for the bar when one is needed.
      if (style.font != nullptr) {
        draw_text(
            display, window, gc, style, style.fg, x1 + 8,
            yr + (style.font->ascent - style.font->descent + kRow) / 2 - 1,
            items[static_cast<std::size_t>(t)], 0,
            x1 + pw - (ScrollBar::needed(scroll_range()) ? kScrollBarWidth : 0));
      }
    }
    // Drawn last, because the row highlights run the full width and would cover it.
    bar.draw(display, window, gc, scroll_range(),
             pixel_of(display, screen, track_rgb),
             pixel_of(display, screen, thumb_rgb));
  }
}

}  // namespace torvane
