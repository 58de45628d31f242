/*
 * Lays out, draws, scrolls and edits a multi-line UTF-8 text. build_lines cuts the text into
 * visual lines, each a start and a length in bytes; drawing, hit testing and scrolling work on
 * these, and top_line is the index of the first one shown. line_x, pen_in and boundary_in convert
 * between bytes and pixels, so a click finds the character drawn there. on_key settles the
 * selection around move_or_edit, which moves the cursor or changes the text. A press in the text
 * starts a drag that motion extends and the release ends.
 */
#include "toolkit/text_view.h"

#include <algorithm>
#include <string_view>

#include "draw/shapes.h"
#include "toolkit/keys.h"
#include "toolkit/shortcut.h"
#include "toolkit/text_edit.h"
#include "toolkit/paint.h"
#include "sys/utf8.h"
#include "toolkit/widget.h"

namespace torvane {

GtkTextView::GtkTextView(Display* display, int screen, Window window, GC gc,
                         SStyle_Manager* manager, int x, int y, int width,
                         int height) {
  place(*this, display, screen, window, gc, manager, x, y, width, height);
}

// Puts the cursor, selection and view back to the start and drops the marks, whose byte offsets
// belong to the old text. `changed` is not called; it reports edits made by keys.
void GtkTextView::set_text(const std::string& s) {
  anchor = 0;
  text = s;
  if (max_length > 0 && text.size() > static_cast<std::size_t>(max_length)) {
    // Cuts at a character boundary, so the result may be shorter than the limit: "aé" is 3 bytes,
    // and a limit of 2 leaves "a".
    text.resize(utf8_floor(text, static_cast<std::size_t>(max_length)));
  }
  cursor = 0;
  top_line = 0;
  marks.clear();
}

// The row height and the baseline's distance from the top of the row. A font with ascent 11 and
// descent 2 gives rows of 17 pixels.
GtkTextView::Metrics GtkTextView::metrics(const SStyle& style) const {
  if (style.font == nullptr) return {16, 11};
  return {style.font->ascent + style.font->descent + 4, style.font->ascent};
}

void GtkTextView::build_lines(std::vector<Line>& out) {
  build_lines(manager->resolve(style_name), out);
}

// Fills `out` with the visual lines; line feeds belong to none of them. The last result is kept
// with the text, width, wrapping and font it was made for. The whole text is compared, so a direct
// assignment to `text` is noticed without any call to invalidate the cache.
void GtkTextView::build_lines(const SStyle& style,
                              std::vector<Line>& out) const {
  LineCache& c = line_cache_;
  if (c.width == inner_width() && c.wrap == wrap && c.font == style.font &&
      c.text == text) {
    out = c.lines;
    return;
  }
  out.clear();
  const int avail = inner_width();
  // In 10 pixels or less wrapping is given up, and each logical line becomes one visual line.
  const bool narrow = avail <= 10;
  const std::string_view all(text);

  int s = 0;
  while (true) {
    const std::size_t nl = all.find('\n', static_cast<std::size_t>(s));
    // `e` stops before the line feed. "a\n" gives (0, 1) and (2, 0): a trailing feed leaves an
    // empty last line for the cursor to stand on.
    const int e =
        nl == std::string_view::npos ? length() : static_cast<int>(nl);
    if (!wrap || narrow) {
      out.emplace_back(s, e - s);
    } else {
      // Each visual line is measured from its own start: whole first, the
      // common case, and character by character only when it is too wide.
      while (true) {
        if (text_width(style, all.substr(static_cast<std::size_t>(s),
                                         static_cast<std::size_t>(e - s))) <=
            avail) {
          out.emplace_back(s, e - s);
          break;
        }
        int longest = 0;   // bytes of the longest prefix that fits
        // The space stays at the end of the line it breaks, so the pieces of a logical line join
        // without a gap and every cursor position in it belongs to a piece.
        int at_space = 0;  // ... and of the longest ending in a space
        int pen = 0;
        bool fits_whole = true;
        for (int i = s; i < e;) {
          const Utf8Char c = utf8_decode(all, static_cast<std::size_t>(i));
          // The advance is asked for at the current pen position, and the pen starts at 0 on each
          // visual line.
          pen += char_advance(style, c.cp, pen);
          if (pen > avail) {
            fits_whole = false;
            break;
          }
          i += c.len;
          longest = i - s;
          if (c.cp == ' ') at_space = longest;
        }
        // Reached when the advances add up to less than text_width measured; the rest is then
        // taken whole, as nothing is left to break.
        if (fits_whole) {
          out.emplace_back(s, e - s);
          break;
        }
        // Breaks after the last space that fits, else after the last character that fits. With
        // room for 8 equal characters, "hello world" has longest 8 and at_space 6, giving (0, 6)
        // and (6, 5). At least one character is taken even when it is too wide, or the loop would
        // never advance.
        const int taken =
            at_space > 0 ? at_space
                         : std::max(longest, utf8_decode(all, static_cast<std::size_t>(s)).len);
        out.emplace_back(s, taken);
        s += taken;
        // A single character too wide for the line can use up the last bytes; without this an
        // empty visual line would follow it.
        if (s >= e) break;
      }
    }
    if (nl == std::string_view::npos) break;
    s = e + 1;
  }
  if (out.empty()) out.emplace_back(0, 0);
  c.text = text;
  c.width = avail;
  c.wrap = wrap;
  c.font = style.font;
  c.lines = out;
}

int GtkTextView::visible_rows() {
  return visible_rows(manager->resolve(style_name));
}

// Counts whole rows only. The minimum of 1 keeps paging and scrolling moving in a view too low for
// a full row.
int GtkTextView::visible_rows(const SStyle& style) const {
  return std::max(1, (y2 - y1 - 2 * margin) / metrics(style).lh);
}

int GtkTextView::line_x(const SStyle& style, const Line& line) const {
  const int w = pen_in(style, line, line.second);
  int x = x1 + margin;
  const int free = (x2 - x1) - 2 * margin - w;
  if (alignment != 0 && free > 0) {
    x = alignment == 1 ? x + free / 2 : x2 - w - margin;
  }
  return x;
}

// The byte offset in the text, not in the line, of the first tab_origin mark on this line, or the
// line's start when it has none. A mark right at the line's end counts too. The binary search
// needs `marks` sorted by start.
int GtkTextView::origin_in(const Line& line) const {
  auto it = std::lower_bound(
      marks.begin(), marks.end(), line.first,
      [](const TextMark& m, int at) { return m.start < at; });
  for (; it != marks.end() && it->start <= line.first + line.second; ++it) {
    if (it->tab_origin) return it->start;
  }
  return line.first;
}

// The width of the line's first n bytes. What follows the origin is measured as a text of its own,
// so its tabs count from the origin and not from the start of the line. draw splits the text in
// the same way, and the two must stay alike for the cursor and selection to match the glyphs.
int GtkTextView::pen_in(const SStyle& style, const Line& line, int n) const {
  const std::string_view all(text);
  const int o = origin_in(line);
  const auto part = [&](int a, int b) {
    return all.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
  };
  const int end = line.first + n;
  if (end <= o) return text_width(style, part(line.first, end));
  return text_width(style, part(line.first, o)) +
         text_width(style, part(o, end));
}

// The inverse of pen_in: the byte offset within the line whose boundary is nearest to `target`
// pixels. At 8 pixels per byte with the origin 3 bytes in, a target of 41 leaves 17 past the
// origin, nearest to 2 bytes, so the result is 5.
int GtkTextView::boundary_in(const SStyle& style, const Line& line,
                             int target) const {
  const std::string_view all(text);
  const int o = origin_in(line);
  const std::string_view before = all.substr(
      static_cast<std::size_t>(line.first), static_cast<std::size_t>(o - line.first));
  const std::string_view after = all.substr(
      static_cast<std::size_t>(o),
      static_cast<std::size_t>(line.first + line.second - o));
  const int w = text_width(style, before);
  if (target <= w || after.empty()) return nearest_boundary(style, before, target);
  const int b = nearest_boundary(style, after, target - w);
  // The origin itself may lie nearer than the first boundary after it.
  const int at_origin = static_cast<int>(before.size());
  return b == 0 ? at_origin : at_origin + b;
}

// The first line that holds the cursor wins, its end included. At a wrap the same offset ends one
// line and starts the next: with (0, 6) and (6, 5), cursor 6 is on row 0. An offset beyond every
// line gives the last one.
int GtkTextView::cursor_line(const std::vector<Line>& lines, int cursor) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.first <= cursor && cursor <= l.first + l.second) {
      return static_cast<int>(i);
    }
  }
  return static_cast<int>(lines.size()) - 1;
}

void GtkTextView::ensure_cursor_visible() {
  ensure_cursor_visible(manager->resolve(style_name));
}

void GtkTextView::scroll_to_byte(int at) {
  const SStyle style = manager->resolve(style_name);
  std::vector<Line> lines;
  build_lines(style, lines);
  const int l = cursor_line(lines, std::clamp(at, 0, length()));
  const int rows = visible_rows(style);
  top_line = std::clamp(l, 0, std::max(0, static_cast<int>(lines.size()) - rows));
}

void GtkTextView::ensure_cursor_visible(const SStyle& style) {
  std::vector<Line> lines;
  build_lines(style, lines);
  const int l = cursor_line(lines, cursor);
  const int rows = visible_rows(style);
  if (l < top_line) top_line = l;
  if (l >= top_line + rows) top_line = l - rows + 1;
}

// The anchor may lie on either side of the cursor. Both are clamped, as `text` can have been
// replaced by a shorter one since they were set.
std::string GtkTextView::selected_text() const {
  const int end = length();
  const int from = std::clamp(std::min(cursor, anchor), 0, end);
  const int to = std::clamp(std::max(cursor, anchor), 0, end);
  return text.substr(static_cast<std::size_t>(from),
                     static_cast<std::size_t>(to - from));
}

void GtkTextView::select_all() {
  anchor = 0;
  cursor = length();
  offer_primary();
}

// An empty selection offers nothing, so a plain click does not replace what was offered before.
void GtkTextView::offer_primary() {
  if (clipboard != nullptr && cursor != anchor)
    clipboard->offer(Selection::kPrimary, selected_text());
}

// Also places the bar along the right edge, so it has to run before the bar is pressed, dragged or
// drawn.
ScrollRange GtkTextView::scroll_range(const SStyle& style, int lines) {
  set_rect(bar, x2 - 2 - kScrollBarWidth, y1 + 2, x2 - 2, y2 - 2);
  return {lines, visible_rows(style), top_line};
}

ScrollRange GtkTextView::scroll_range(const SStyle& style) {
  std::vector<Line> lines;
  build_lines(style, lines);
  return scroll_range(style, static_cast<int>(lines.size()));
}

bool GtkTextView::on_key(KeySym k, const char* t, unsigned state) {
  if (!has_focus || !sensitive) return false;
  const bool shift = (state & ShiftMask) != 0;
  const bool ctrl = (state & ControlMask) != 0;
  const bool alt = (state & Mod1Mask) != 0;
  // Folding capitals lets the shortcuts below work with Shift held or Caps Lock on.
  const KeySym letter = shortcut_keysym(k);
  if (ctrl && !alt && letter == 'a') {
    cursor_on = true;
    select_all();
    return true;
  }
  // The key counts as handled even with nothing selected, so it never goes on to be typed.
  if (ctrl && !alt && (letter == 'c' || k == XK_Insert)) {
    if (clipboard != nullptr && cursor != anchor)
      clipboard->offer(Selection::kClipboard, selected_text());
    return true;
  }
  const bool moves = k == XK_Left || k == XK_Right || k == XK_Home ||
                     k == XK_End || k == XK_Up || k == XK_Down;
  const int kept = anchor;
  if (!move_or_edit(k, t, state)) return false;
  // Paging moves the view and not the cursor, so the selection is left as it is.
  if (k == XK_Page_Up || k == XK_Page_Down) return true;
  // With Shift a move stretches the selection from the old anchor; any other move or edit ends it
  // at the new cursor. Typing inserts at the cursor and does not replace the selected text.
  if (moves && shift) {
    anchor = kept;
    offer_primary();
  } else {
    anchor = cursor;
  }
  return true;
}

// Returns whether the key was taken, not whether anything changed: BackSpace at the start returns
// true, while a typing key in a view that is not editable returns false and is left to the caller.
bool GtkTextView::move_or_edit(KeySym k, const char* t, unsigned state) {
  if (!has_focus || !sensitive) return false;
  cursor_on = true;
  // The application may assign `text` directly; keep the cursor on it.
  cursor = static_cast<int>(
      utf8_floor(text, static_cast<std::size_t>(std::clamp(cursor, 0, length()))));
  const SStyle style = manager->resolve(style_name);
  const std::string_view all(text);
  // These two find the ends of the logical line, ignoring wraps. The search starts one byte before
  // `at`, so a cursor standing before a line feed stays on its own line: in "ab\ncd", 2 gives 0
  // and 3 gives 3. At 0 that byte would not exist, hence the early return.
  const auto line_start = [&](int at) {
    if (at <= 0) return 0;
    const std::size_t nl = all.rfind('\n', static_cast<std::size_t>(at - 1));
    return nl == std::string_view::npos ? 0 : static_cast<int>(nl) + 1;
  };
  const auto line_end = [&](int at) {
    const std::size_t nl = all.find('\n', static_cast<std::size_t>(at));
    return nl == std::string_view::npos ? length() : static_cast<int>(nl);
  };

  bool edited = false;
  if ((state & ControlMask) != 0 && (k == XK_Home || k == XK_End)) {
    cursor = k == XK_Home ? 0 : length();
    if (k == XK_Home) top_line = 0;
    ensure_cursor_visible(style);
    return true;
  }
  switch (k) {
    case XK_Left:
      cursor = static_cast<int>(utf8_prev(all, static_cast<std::size_t>(cursor)));
      break;
    case XK_Right:
      cursor = static_cast<int>(utf8_next(all, static_cast<std::size_t>(cursor)));
      break;
    case XK_Home:
      cursor = line_start(cursor);
      break;
    case XK_End:
      cursor = line_end(cursor);
      break;
    case XK_Up:
    case XK_Down: {
      // The cursor keeps its place on screen: the boundary of the target
      // line nearest to the cursor's x within its own line.
      const int start = line_start(cursor);
      const int x = text_width(style, all.substr(static_cast<std::size_t>(start),
                                                 static_cast<std::size_t>(cursor - start)));
      int target;
      if (k == XK_Up) {
        // On the first line there is nowhere to go: the cursor stays, but the key is still taken.
        // The last line does the same for Down.
        if (start == 0) break;
        target = line_start(start - 1);
      } else {
        const int end = line_end(cursor);
        if (end == length()) break;
        target = end + 1;
      }
      cursor = target + nearest_boundary(
                            style,
                            all.substr(static_cast<std::size_t>(target),
                                       static_cast<std::size_t>(line_end(target) - target)),
                            x);
      break;
    }
    // The page keys return at once, since ensure_cursor_visible would pull the view straight back
    // to the cursor.
    case XK_Page_Up:
      top_line = std::max(0, top_line - visible_rows(style));
      return true;
    case XK_Page_Down: {
      std::vector<Line> lines;
      build_lines(style, lines);
      const int rows = visible_rows(style);
      top_line = std::min(top_line + rows,
                          std::max(0, static_cast<int>(lines.size()) - rows));
      return true;
    }
    default: {
      if (!editable) return false;
      const bool full = max_length > 0 && length() >= max_length;
      if (is_return(k) || k == XK_Tab) {
        // A key the view does not accept goes back to the caller; one it accepts but has no room
        // for is swallowed.
        if (!(is_return(k) ? accept_newline : accept_tab)) return false;
        if (full) return true;
        text.insert(static_cast<std::size_t>(cursor), 1,
                    is_return(k) ? '\n' : '\t');
        ++cursor;
      } else if (k == XK_BackSpace) {
        if (cursor == 0) return true;
        // The boundary is found before the erase, while `all` still matches the text.
        const int from =
            static_cast<int>(utf8_prev(all, static_cast<std::size_t>(cursor)));
        text.erase(static_cast<std::size_t>(from),
                   static_cast<std::size_t>(cursor - from));
        cursor = from;
      } else if (k == XK_Delete) {
        if (cursor == length()) return true;
        const int to =
            static_cast<int>(utf8_next(all, static_cast<std::size_t>(cursor)));
        text.erase(static_cast<std::size_t>(cursor),
                   static_cast<std::size_t>(to - cursor));
        // The cursor does not move, so this branch reports the edit itself and skips the scrolling
        // below.
        if (changed) changed();
        return true;
      } else {
        // After the first character that does not fit, the rest of the input is dropped too. With
        // 4 of 5 bytes used, "éa" inserts nothing: "é" needs 2 bytes, and "a" must not slip in
        // without it.
        bool full = false;
        const bool typed =
            type_text(t != nullptr ? t : "", [&](std::string_view ch) {
              if (max_length > 0 &&
                  length() + static_cast<int>(ch.size()) > max_length) {
                full = true;
              }
              if (full) return;
              text.insert(static_cast<std::size_t>(cursor), ch);
              cursor += static_cast<int>(ch.size());
            });
        if (!typed) return false;
      }
      edited = true;
      break;
    }
  }
  ensure_cursor_visible(style);
  // Called once the text, cursor and scroll position are settled. The anchor still has its old
  // value here; on_key moves it afterwards.
  if (edited && changed) changed();
  return true;
}

// The wheel comes first and scrolls without taking the focus; then the scroll bar gets its chance,
// and only a press it does not take reaches the text.
bool GtkTextView::on_button_press(int x, int y, int button) {
  if (!visible || !sensitive || !on_widget(*this, x, y)) return false;
  if (button == kWheelUp || button == kWheelDown) {
    top_line = wheel_first(scroll_range(manager->resolve(style_name)), button);
    return true;
  }
  if (button != 1) return false;
  if (scroll_bar) {
    ScrollRange r = scroll_range(manager->resolve(style_name));
    if (bar.press(x, y, r)) {
      top_line = r.first;
      return true;
    }
  }
  has_focus = true;
  cursor_on = true;
  // Cursor and anchor start together, an empty selection; motion then moves only the cursor.
  cursor = anchor = index_at(x, y);
  dragging = true;
  return true;
}


// Relies on the first press having given the view the focus. Dragging is ended so that a small
// motion before the release does not spoil the selected word, and since that release will then not
// offer the selection, it is offered here.
bool GtkTextView::on_double_click(int x, int y) {
  if (!has_focus) return false;
  const auto [from, to] =
      word_at(text, static_cast<std::size_t>(index_at(x, y)));
  anchor = static_cast<int>(from);
  cursor = static_cast<int>(to);
  dragging = false;
  offer_primary();
  return true;
}

int GtkTextView::index_at(int x, int y) {
  const SStyle style = manager->resolve(style_name);
  std::vector<Line> lines;
  build_lines(style, lines);

  // With y1 10, margin 4, rows of 17 pixels and top_line 3, a y of 50 is 36 pixels down, the third
  // row shown, so row 5. The clamp sends points beyond the text to its first or last line.
  const int row = std::clamp((y - y1 - margin) / metrics(style).lh + top_line,
                             0, static_cast<int>(lines.size()) - 1);
  const Line& line = lines[static_cast<std::size_t>(row)];
  return line.first + boundary_in(style, line, x - line_x(style, line));
}

// A text drag goes before a bar drag. A pointer well above or below the view gives a line that is
// not shown, and ensure_cursor_visible scrolls to it, so the selection can grow past the visible
// rows.
bool GtkTextView::on_motion(int x, int y) {
  if (dragging) {
    cursor = index_at(x, y);
    ensure_cursor_visible();
    return true;
  }
  if (!bar.dragging) return false;
  ScrollRange r = scroll_range(manager->resolve(style_name));
  if (!bar.drag(y, r)) return false;
  top_line = r.first;
  return true;
}

bool GtkTextView::on_button_release(int /*x*/, int /*y*/, int button) {
  if (button != 1) return false;
  // The selection is offered once, when the drag ends, and not at every motion.
  if (dragging) {
    dragging = false;
    offer_primary();
    return true;
  }
  return bar.release();
}

void GtkTextView::draw() {
  if (!visible) return;
  const SStyle style = manager->resolve(style_name);
  draw_field(*this, style);

  std::vector<Line> lines;
  build_lines(style, lines);
  const Metrics m = metrics(style);
  const int rows = visible_rows(style);
  const int count = static_cast<int>(lines.size());
  const unsigned long fg = text_pixel(*this, style);
  const std::string_view all(text);
  const auto bytes = [&](const Line& l, int n) {
    return all.substr(static_cast<std::size_t>(l.first),
                      static_cast<std::size_t>(n));
  };
  // The marks that may touch the rows shown: those starting from the
  // logical line of the first row on.
  const int first = std::clamp(top_line, 0, count - 1);
  // The first row may continue a wrapped line, and a mark that starts earlier in that logical line
  // can reach into it, so the search goes back to the line's beginning. A row at offset 0 has no
  // byte before it to search from.
  const std::size_t nl = lines[static_cast<std::size_t>(first)].first == 0
                             ? std::string_view::npos
                             : all.rfind('\n', static_cast<std::size_t>(
                                                    lines[static_cast<std::size_t>(first)].first - 1));
  const int from = nl == std::string_view::npos ? 0 : static_cast<int>(nl) + 1;
  auto mark = std::lower_bound(
      marks.begin(), marks.end(), from,
      [](const TextMark& m, int at) { return m.start < at; });
  // The selection, drawn on each row between its line and span marks.
  const int sel_from = std::clamp(std::min(cursor, anchor), 0, length());
  const int sel_to = std::clamp(std::max(cursor, anchor), 0, length());
  for (int i = 0; i < rows && top_line + i >= 0 && top_line + i < count; ++i) {
    const Line& l = lines[static_cast<std::size_t>(top_line + i)];
    const int x = line_x(style, l);
    const int top = y1 + margin + i * m.lh;
    const int end = l.first + l.second;
    // Rows go down the text, so marks that ended before this row are done with and `mark` never
    // moves back. One that ends right at the start of an empty line is kept, since a whole-line
    // mark there still has a row to fill.
    while (mark != marks.end() && mark->end <= l.first &&
           !(mark->end == l.first && l.second == 0)) {
      ++mark;
    }
    unsigned long row_fg = fg;
    // The part of the selection on this row. The two cross (sa > sb) when the row lies outside the
    // selection, which `selected` rules out.
    const int sa = std::max(sel_from, l.first);
    const int sb = std::min(sel_to, end);
    // A selected line feed shows as a sliver past the line's end.
    const bool past = sel_to > end && sel_from <= end;
    const bool selected = sel_from < sel_to && (sa < sb || past);
    // Whole-line marks first, then the selection, then the spans: a span
    // inside the selection is drawn 3 pixels shorter at the top and the
    // bottom, so both the selection and the mark under it show.
    for (int pass = 0; pass < 3; ++pass) {
      if (pass == 1) {
        if (!selected) continue;
        const int left = x + pen_in(style, l, sa - l.first);
        const int right = x + pen_in(style, l, sb - l.first) + (past ? 4 : 0);
        XSetForeground(display, gc, pixel_of(display, screen, selection_rgb));
        XFillRectangle(display, window, gc, left, top, xf::xsize(right - left),
                       xf::xsize(m.lh));
        continue;
      }
      for (auto k = mark; k != marks.end() && k->start <= end; ++k) {
        // A tab_origin mark only sets where tabs count from and paints nothing. Pass 0 takes the
        // whole-line marks and pass 2 the spans.
        if (k->tab_origin || k->whole_line != (pass == 0) || k->end < l.first) {
          continue;
        }
        const SStyle ms = manager->resolve(k->style);
        XSetForeground(display, gc, ms.bg);
        if (k->whole_line) {
          // The last whole-line mark on the row decides its text colour; an insensitive view keeps
          // the colour text_pixel gave.
          if (sensitive) row_fg = ms.fg;
          XFillRectangle(display, window, gc, x1 + 2, top,
                         xf::xsize(x2 - x1 - 4), xf::xsize(m.lh));
          continue;
        }
        const int a = std::max(k->start, l.first);
        const int b = std::min(k->end, end);
        if (a >= b) continue;
        // The span in up to three pieces: before, inside and after the
        // selection.
        const int cuts[4] = {a, std::clamp(selected ? sa : b, a, b),
                             std::clamp(selected ? sb : b, a, b), b};
        // A span over 2..9 with 4..6 selected has the cuts 2, 4, 6 and 9. Without a selection they
        // are 2, 9, 9 and 9, and only the first piece is not empty.
        for (int piece = 0; piece < 3; ++piece) {
          if (cuts[piece] >= cuts[piece + 1]) continue;
          const int inset = piece == 1 ? 3 : 1;
          const int left = x + pen_in(style, l, cuts[piece] - l.first);
          const int right = x + pen_in(style, l, cuts[piece + 1] - l.first);
          XFillRectangle(display, window, gc, left, top + inset,
                         xf::xsize(right - left), xf::xsize(m.lh - 2 * inset));
        }
      }
    }
    // The text is drawn in the two parts pen_in measures. Without an origin mark `o` is 0 and the
    // first part is empty.
    const int o = origin_in(l) - l.first;
    const int head = text_width(style, bytes(l, o));
    draw_text(display, window, gc, style, row_fg, x, top + m.ascent,
              bytes(l, o), 0, x2 - margin);
    draw_text(display, window, gc, style, row_fg, x + head, top + m.ascent,
              all.substr(static_cast<std::size_t>(l.first + o),
                         static_cast<std::size_t>(l.second - o)),
              0, x2 - margin);
  }

  if (show_cursor && has_focus && sensitive && cursor_on) {
    const int c = std::clamp(cursor, 0, length());
    const int l = cursor_line(lines, c);
    // The wheel, the bar and the page keys can leave the cursor's row out of view; it is then not
    // drawn.
    if (0 <= l - top_line && l - top_line < rows) {
      const Line& line = lines[static_cast<std::size_t>(l)];
      const int x =
          line_x(style, line) + pen_in(style, line, c - line.first);
      const int top = y1 + margin + (l - top_line) * m.lh;
      XSetForeground(display, gc, pixel_of(display, screen, cursor_rgb));
      XDrawLine(display, window, gc, x, top + 1, x, top + m.lh - 3);
    }
  }
  if (scroll_bar) {
    bar.draw(display, window, gc, scroll_range(style, count),
             pixel_of(display, screen, track_rgb),
             pixel_of(display, screen, thumb_rgb));
  }
}

}  // namespace torvane
