/*
 * Edits one line of bytes by key and pointer, and paints it. Positions are kept as byte indices
 * and turned into pixels by char_x() and back by index_at(), with text_origin() adding the
 * alignment and scroll_x the scrolling. Key, press and drag handlers first clamp the cursor and
 * anchor, then change them or the text, and finish by scrolling the cursor into view. Painting is
 * left to draw().
 */
#include "toolkit/entry.h"

#include <algorithm>
#include <string_view>

#include "draw/shapes.h"
#include "toolkit/keys.h"
#include "toolkit/paint.h"
#include "toolkit/widget.h"

namespace torvane {
namespace {

bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

char apply_case(int case_mode, char c) {
  // ASCII upper and lower case lie 32 apart, as 'a' = 97 and 'A' = 65; bytes other than letters
  // pass through.
  if (case_mode == 1 && c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  if (case_mode == 2 && c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  return c;
}

}  // namespace

GtkEntry::GtkEntry(Display* display, int screen, Window window, GC gc,
                   SStyle_Manager* manager, int x, int y, int width,
                   int height) {
  place(*this, display, screen, window, gc, manager, x, y, width, height);
}

int GtkEntry::char_x(const SStyle& style, int i) const {
  // Returning early also keeps a negative i from becoming a huge unsigned count in the cast below.
  if (i <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(i), text.size());
  return text_width(style, std::string_view(text).substr(0, n));
}

int GtkEntry::char_x(int i) { return char_x(manager->resolve(style_name), i); }

int GtkEntry::text_origin(const SStyle& style) const {
  int tx = x1 + 8;
  if (alignment > 0 && !text.empty()) {
    // Room left after a margin of 8 pixels on each side. A 160 pixel field with 100 pixels of text
    // has 44 free: centring shifts by 22, right alignment by 44. Text that does not fit starts at
    // the left, and scrolling takes over.
    const int free = (x2 - x1) - char_x(style, length()) - 16;
    if (free >= 1) tx += alignment == 1 ? free / 2 : free;
  }
  return tx;
}

int GtkEntry::index_at(const SStyle& style, int x) const {
  return nearest_boundary(style, text, scroll_x + (x - text_origin(style)));
}

void GtkEntry::ensure_cursor_visible() {
  const int w = char_x(cursor);
  const int avail = x2 - x1 - 16;
  // With 144 pixels available and the cursor at 200, an unscrolled field moves to 56, which puts
  // the cursor on the right margin. The next check handles a cursor left of the view.
  if (avail < w - scroll_x) scroll_x = w - avail;
  if (w < scroll_x) scroll_x = w;
  if (scroll_x < 0) scroll_x = 0;
}

void GtkEntry::set_text(const std::string& s) {
  std::string filtered;
  for (char c : s) {
    if (digits_only && !digit(static_cast<unsigned char>(c))) continue;
    filtered += apply_case(case_mode, c);
  }
  // Cut after filtering, so dropped characters do not use up the limit: "1a2b3" with digits_only
  // and a limit of 3 gives "123".
  if (max_length > 0 &&
      filtered.size() > static_cast<std::size_t>(max_length)) {
    filtered.resize(static_cast<std::size_t>(max_length));
  }
  text = std::move(filtered);
  cursor = anchor = length();
  scroll_x = 0;
  ensure_cursor_visible();
}

// The application may assign `text` directly; keep the cursor and anchor on
// it so that no edit reaches past its end.
void GtkEntry::clamp_positions() {
  cursor = std::clamp(cursor, 0, length());
  anchor = std::clamp(anchor, 0, length());
}

void GtkEntry::delete_selection() {
  // The cursor may be at either end: cursor 5 and anchor 2 erase bytes 2 to 4 and leave both at 2.
  const int from = std::min(cursor, anchor);
  const int to = std::max(cursor, anchor);
  text.erase(static_cast<std::size_t>(from),
             static_cast<std::size_t>(to - from));
  cursor = anchor = from;
}

bool GtkEntry::on_key(KeySym k, const char* t) {
  if (!has_focus || !sensitive) return false;
  cursor_on = true;
  clamp_positions();

  if (is_return(k)) {
    if (activate) activate();
    return true;
  }
  switch (k) {
    case XK_Left:
    case XK_Right:
      // With a selection, the arrow goes to that side's end and drops the selection instead of
      // stepping one byte.
      if (has_selection()) {
        cursor =
            k == XK_Left ? std::min(cursor, anchor) : std::max(cursor, anchor);
      } else if (k == XK_Left && cursor > 0) {
        --cursor;
      } else if (k == XK_Right && cursor < length()) {
        ++cursor;
      }
      anchor = cursor;
      ensure_cursor_visible();
      return true;
    case XK_Home:
    case XK_End:
      cursor = anchor = k == XK_Home ? 0 : length();
      ensure_cursor_visible();
      return true;
    default:
      break;
  }
  if (!editable) return false;

  if (k == XK_BackSpace || k == XK_Delete) {
    if (has_selection()) {
      delete_selection();
    } else if (k == XK_BackSpace) {
      // Nothing to erase: the key is still taken, but `changed` is not called.
      if (cursor == 0) return true;
      text.erase(static_cast<std::size_t>(cursor - 1), 1);
      --cursor;
    } else {
      if (cursor == length()) return true;
      text.erase(static_cast<std::size_t>(cursor), 1);
    }
  } else {
    // The first byte decides whether the key counts as text; each later byte is filtered on its
    // own in the loop.
    if (t == nullptr || !printable(static_cast<unsigned char>(t[0]))) {
      return false;
    }
    if (has_selection()) delete_selection();
    for (const char* p = t; *p != '\0'; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      if (!printable(c) || (digits_only && !digit(c))) continue;
      // Checked for each byte as the text grows, and after the selection is gone, so replaced
      // bytes make room for new ones.
      if (max_length > 0 && length() >= max_length) break;
      text.insert(static_cast<std::size_t>(cursor), 1,
                  apply_case(case_mode, *p));
      ++cursor;
    }
  }
  anchor = cursor;
  ensure_cursor_visible();
  if (changed) changed();
  return true;
}

bool GtkEntry::on_button_press(int x, int y, int button) {
  if (!takes_press(*this, x, y, button)) return false;
  has_focus = true;
  cursor_on = true;
  dragging = true;
  clamp_positions();
  // Must be read before ensure_cursor_visible() below can alter scroll_x, because x refers to the
  // text as currently scrolled.
  const int i = index_at(manager->resolve(style_name), x);
  if (select_all_on_click) {
    anchor = 0;
    cursor = length();
  } else {
    cursor = anchor = i;
  }
  ensure_cursor_visible();
  return true;
}

bool GtkEntry::on_motion(int x, int /*y*/) {
  if (!dragging) return false;
  clamp_positions();
  // Only the cursor moves, so the anchor holds the selection's fixed end. Each move past an edge
  // can scroll further, as the index is taken from the updated scroll.
  cursor = index_at(manager->resolve(style_name), x);
  ensure_cursor_visible();
  return true;
}

bool GtkEntry::on_button_release(int /*x*/, int /*y*/, int button) {
  if (button != 1 || !dragging) return false;
  dragging = false;
  return true;
}

void GtkEntry::draw() {
  if (!visible) return;
  const SStyle style = manager->resolve(style_name);
  draw_field(*this, style);

  const int tx = text_origin(style);
  const auto screen_x = [&](int i) { return tx + char_x(style, i) - scroll_x; };

  if (has_selection() && (has_focus || !hide_selection_unfocused)) {
    const int left = screen_x(std::min(cursor, anchor));
    const int right = screen_x(std::max(cursor, anchor));
    XSetForeground(display, gc, pixel_of(display, screen, selection_rgb));
    XFillRectangle(display, window, gc, left, y1 + 4, xf::xsize(right - left),
                   xf::xsize((y2 - 4) - (y1 + 4)));
  }

  const int rise =
      style.font != nullptr ? style.font->ascent - style.font->descent : 10;
  // Centres the text vertically: a height of 26 with ascent 11 and descent 3 gives y1 + (26 + 8) /
  // 2 = y1 + 17.
  const int baseline = y1 + (y2 - y1 + rise) / 2;
  if (!text.empty()) {
    const unsigned long fg = text_pixel(*this, style);
    const bool stars = masked && !reveal;
    int x = screen_x(0);
    for (int i = 0; i < length(); ++i) {
      const std::string_view real =
          std::string_view(text).substr(static_cast<std::size_t>(i), 1);
      // The advance uses the real byte's width even when a star is drawn, so the cursor, selection
      // and presses, which measure the real text, stay aligned with the stars.
      const int right = x + text_width(style, real);
      // Skips characters that lie wholly outside the field; partly visible ones are still drawn.
      if (right > x1 + 3 && x < x2 - 3) {
        draw_text(display, window, gc, style, fg, x, baseline,
                  stars ? std::string_view("*") : real);
      }
      x = right;
    }
  }
  if (text.empty() && !has_selection()) {
    draw_text(display, window, gc, style,
              pixel_of(display, screen, placeholder_rgb), tx, baseline,
              placeholder);
  }
  if (has_focus && sensitive && cursor_on) {
    const int x = screen_x(cursor);
    XSetForeground(display, gc, pixel_of(display, screen, cursor_rgb));
    XDrawLine(display, window, gc, x, y1 + 5, x, y2 - 5);
  }
  XFlush(display);
}

}  // namespace torvane
