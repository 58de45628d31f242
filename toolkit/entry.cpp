/*
 * Runs a one-line text field: key, pointer and paste events edit a UTF-8 string and draw() paints
 * it. Cursor and anchor are byte offsets into the text, the span between them is the selection,
 * and scroll_x shifts the text sideways under the frame. Key and press handlers clamp both offsets
 * before using them; edits then record the earlier state in history, scroll the cursor into view
 * and call changed. Hit testing and drawing share text_origin and scroll_x, so the two must change
 * together.
 */
#include "toolkit/entry.h"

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
namespace {

bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Mode 1 raises and mode 2 lowers ASCII letters, as 'a' (97) to 'A' (65). The bytes of longer
// UTF-8 characters lie outside both ranges and pass through unchanged.
char apply_case(int case_mode, char c) {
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

// Pixel distance from the start of the text to byte offset i, before alignment and scrolling.
// Masked text is measured as one star per character, so a two-byte character counts once.
int GtkEntry::char_x(const SStyle& style, int i) const {
  if (i <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(i), text.size());
  const std::string_view prefix = std::string_view(text).substr(0, n);
  if (!masked || reveal) return text_width(style, prefix);
  return text_width(style, std::string(chars_in(prefix), '*'));
}

std::size_t GtkEntry::chars_in(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i = utf8_next(s, i)) ++n;
  return n;
}

int GtkEntry::prev(int i) const {
  return static_cast<int>(utf8_prev(text, static_cast<std::size_t>(i)));
}

int GtkEntry::next(int i) const {
  return static_cast<int>(utf8_next(text, static_cast<std::size_t>(i)));
}

int GtkEntry::char_x(int i) { return char_x(manager->resolve(style_name), i); }

// The 16 pixels are the margin of 8 on both sides. In a field 160 wide, text of 44 leaves 100
// free: alignment 1 adds 50, a higher one adds 100. Text too wide to fit starts at the left
// margin, and scroll_x does the rest.
int GtkEntry::text_origin(const SStyle& style) const {
  int tx = x1 + 8;
  if (alignment > 0 && !text.empty()) {
    const int free = (x2 - x1) - char_x(style, length()) - 16;
    if (free >= 1) tx += alignment == 1 ? free / 2 : free;
  }
  return tx;
}

int GtkEntry::index_at(const SStyle& style, int x) const {
  const int target = scroll_x + (x - text_origin(style));
  if (!masked || reveal) return nearest_boundary(style, text, target);
  // Masked: the nearest star boundary, as the k-th character boundary.
  int k = nearest_boundary(style, std::string(chars_in(text), '*'), target);
  // Turns a count of stars into a byte offset: for "éa", k = 2 gives 3, since the first character
  // takes two bytes.
  int i = 0;
  while (k-- > 0) i = next(i);
  return i;
}

void GtkEntry::ensure_cursor_visible() {
  const int w = char_x(cursor);
  const int avail = x2 - x1 - 16;
  // Scrolls just far enough. With 144 pixels available and the cursor at 200, scroll_x goes from 0
  // to 56; a cursor left of the view becomes its left edge.
  if (avail < w - scroll_x) scroll_x = w - avail;
  if (w < scroll_x) scroll_x = w;
  if (scroll_x < 0) scroll_x = 0;
}

void GtkEntry::select_all() {
  anchor = 0;
  cursor = length();
  ensure_cursor_visible();
}

// Applies the same digit and case rules as typing, but does not call changed. The limit max_length
// counts bytes, so it is applied at a character boundary to avoid cutting a character in half.
void GtkEntry::set_text(const std::string& s) {
  std::string filtered;
  for (char c : s) {
    if (digits_only && !digit(static_cast<unsigned char>(c))) continue;
    filtered += apply_case(case_mode, c);
  }
  if (max_length > 0 &&
      filtered.size() > static_cast<std::size_t>(max_length)) {
    filtered.resize(
        utf8_floor(filtered, static_cast<std::size_t>(max_length)));
  }
  // A change made by the program is a step the user can undo.
  if (filtered != text) history.record({text, cursor, anchor},
                                       EditHistory::Kind::kOther);
  text = std::move(filtered);
  cursor = anchor = length();
  // Without this reset a shorter text could end up hidden: an old scroll of 200 and a new width of
  // 100 would give a scroll of 100, with the whole text left of the view.
  scroll_x = 0;
  ensure_cursor_visible();
}

// The application may assign `text` directly; keep the cursor and anchor on
// it so that no edit reaches past its end.
void GtkEntry::clamp_positions() {
  const auto boundary = [&](int i) {
    return static_cast<int>(utf8_floor(
        text, static_cast<std::size_t>(std::clamp(i, 0, length()))));
  };
  cursor = boundary(cursor);
  anchor = boundary(anchor);
}

// Leaves history alone; the caller copies the state beforehand and records it.
void GtkEntry::delete_selection() {
  const int from = std::min(cursor, anchor);
  const int to = std::max(cursor, anchor);
  text.erase(static_cast<std::size_t>(from),
             static_cast<std::size_t>(to - from));
  cursor = anchor = from;
}

std::string GtkEntry::selected_text() const {
  const int from = std::min(cursor, anchor);
  const int to = std::max(cursor, anchor);
  return text.substr(static_cast<std::size_t>(from),
                     static_cast<std::size_t>(to - from));
}

// Masked text is never offered, even while reveal shows it.
void GtkEntry::offer_primary() {
  if (clipboard != nullptr && has_selection() && !masked)
    clipboard->offer(Selection::kPrimary, selected_text());
}

// Moves only the cursor. Callers set the anchor to it afterwards, or the inserted text would be
// left selected.
bool GtkEntry::insert_text(std::string_view typed) {
  if (!types(typed)) return false;
  if (has_selection()) delete_selection();
  // Once one character does not fit, the rest are dropped too. With a limit of 4 and "abc"
  // present, typing "éx" adds nothing: the first needs two bytes, and the "x" must not slip in
  // without it.
  bool full = false;
  type_text(typed, [&](std::string_view ch) {
    const bool one = ch.size() == 1;
    if (full ||
        (digits_only && !(one && digit(static_cast<unsigned char>(ch[0]))))) {
      return;
    }
    if (max_length > 0 && length() + static_cast<int>(ch.size()) > max_length) {
      full = true;
      return;
    }
    std::string put(ch);
    if (one) put[0] = apply_case(case_mode, put[0]);
    text.insert(static_cast<std::size_t>(cursor), put);
    cursor += static_cast<int>(put.size());
  });
  return true;
}

// Records its own undo step, so callers must not record another. When there is no line feed, find
// returns npos and the minimum keeps the whole string; "a\r\nb" becomes "a".
bool GtkEntry::paste(Selection which) {
  std::string pasted;
  if (clipboard == nullptr || !clipboard->take(which, pasted)) return false;
  // One line: the text up to the first line feed (and a carriage return
  // before it).
  pasted.resize(std::min(pasted.find('\n'), pasted.size()));
  if (!pasted.empty() && pasted.back() == '\r') pasted.pop_back();
  const EditState before{text, cursor, anchor};
  if (!insert_text(pasted)) return false;
  history.record(before, EditHistory::Kind::kOther);
  return true;
}

// Returns true when the key is taken, even if it changed nothing, such as BackSpace at the start.
// Keys that move, select or copy are handled first because they also work when the field is not
// editable.
bool GtkEntry::on_key(KeySym k, const char* t, unsigned state) {
  if (!has_focus || !sensitive) return false;
  cursor_on = true;
  clamp_positions();
  const bool shift = (state & ShiftMask) != 0;
  const bool ctrl = (state & ControlMask) != 0;
  const bool alt = (state & Mod1Mask) != 0;

  if (is_return(k)) {
    if (activate) activate();
    return true;
  }
  // Moves the cursor to `to`; Shift keeps the anchor, growing the selection.
  const auto move_to = [&](int to) {
    cursor = to;
    if (!shift) anchor = cursor;
    history.break_run();
    ensure_cursor_visible();
    if (shift) offer_primary();
    return true;
  };
  switch (k) {
    case XK_Left:
      if (ctrl) return move_to(static_cast<int>(word_left(text, cursor)));
      // A plain arrow collapses the selection to its edge instead of stepping: with anchor 2 and
      // cursor 5, Left goes to 2.
      if (has_selection() && !shift) return move_to(std::min(cursor, anchor));
      return move_to(prev(cursor));
    case XK_Right:
      if (ctrl) return move_to(static_cast<int>(word_right(text, cursor)));
      if (has_selection() && !shift) return move_to(std::max(cursor, anchor));
      return move_to(next(cursor));
    case XK_Home:
      return move_to(0);
    case XK_End:
      return move_to(length());
    default:
      break;
  }
  const KeySym letter = shortcut_keysym(k);
  if (ctrl && !alt && letter == 'a') {
    select_all();
    offer_primary();
    return true;
  }
  const bool copy = ctrl && !alt && (letter == 'c' || k == XK_Insert);
  const bool cut = (ctrl && !alt && letter == 'x') || (shift && k == XK_Delete);
  if (copy || cut) {
    if (has_selection() && !masked && clipboard != nullptr)
      clipboard->offer(Selection::kClipboard, selected_text());
    // A masked field takes the cut key but stops here, so nothing is deleted that was not copied.
    if (copy || masked) return true;
  }
  if (!editable) return copy || cut;

  // Copied before any edit, since the branches below change all three values. Branches that find
  // nothing to do return without recording, which keeps empty steps out of the history.
  const EditState before{text, cursor, anchor};
  EditHistory::Kind kind = EditHistory::Kind::kOther;
  if (ctrl && !alt && letter == 'z') {
    EditState now = before;
    // Undo and redo return on their own: the shared ending would set the anchor to the cursor and
    // lose the restored selection.
    if (!(shift ? history.redo(now) : history.undo(now))) return true;
    text = std::move(now.text);
    cursor = now.cursor;
    anchor = now.anchor;
    clamp_positions();
    ensure_cursor_visible();
    if (changed) changed();
    return true;
  } else if ((ctrl && !alt && letter == 'v') || (shift && k == XK_Insert)) {
    if (!paste(Selection::kClipboard)) return true;
  } else if (cut) {
    if (!has_selection()) return true;
    delete_selection();
    history.record(before, kind);
  } else if (k == XK_BackSpace || k == XK_Delete) {
    if (has_selection()) {
      delete_selection();
    } else if (k == XK_BackSpace) {
      if (cursor == 0) return true;
      const int from =
          ctrl ? static_cast<int>(word_left(text, cursor)) : prev(cursor);
      text.erase(static_cast<std::size_t>(from),
                 static_cast<std::size_t>(cursor - from));
      cursor = from;
      // Only single-character deletions get kDelete; removing a word or a selection stays kOther.
      if (!ctrl) kind = EditHistory::Kind::kDelete;
    } else {
      if (cursor == length()) return true;
      const int to =
          ctrl ? static_cast<int>(word_right(text, cursor)) : next(cursor);
      text.erase(static_cast<std::size_t>(cursor),
                 static_cast<std::size_t>(to - cursor));
      if (!ctrl) kind = EditHistory::Kind::kDelete;
    }
    history.record(before, kind);
  } else {
    if (ctrl && !alt) return false;
    // Must be read before insert_text, which deletes the selection.
    const bool replaced = has_selection();
    if (!insert_text(t != nullptr ? t : "")) return false;
    history.record(before, replaced ? EditHistory::Kind::kOther
                                    : EditHistory::Kind::kType);
  }
  anchor = cursor;
  ensure_cursor_visible();
  if (changed) changed();
  return true;
}

bool GtkEntry::on_button_press(int x, int y, int button) {
  // The middle button pastes the primary selection at the pointer.
  if (button == 2 && visible && sensitive && on_widget(*this, x, y)) {
    has_focus = true;
    cursor_on = true;
    clamp_positions();
    if (!editable) return true;
    const EditState before{text, cursor, anchor};
    // Collapsing the selection at the pointer makes the paste insert there rather than replace
    // what was selected. If the paste fails, the old cursor and anchor are put back.
    cursor = anchor = index_at(manager->resolve(style_name), x);
    if (!paste(Selection::kPrimary)) {
      cursor = before.cursor;
      anchor = before.anchor;
      return true;
    }
    anchor = cursor;
    ensure_cursor_visible();
    if (changed) changed();
    return true;
  }
  if (!takes_press(*this, x, y, button)) return false;
  has_focus = true;
  cursor_on = true;
  dragging = true;
  clamp_positions();
  history.break_run();
  const int i = index_at(manager->resolve(style_name), x);
  // The anchor stays at 0 and the drag is on, so a following motion shrinks the selection from its
  // end.
  if (select_all_on_click) {
    anchor = 0;
    cursor = length();
  } else {
    cursor = anchor = i;
  }
  ensure_cursor_visible();
  return true;
}

bool GtkEntry::on_double_click(int x, int /*y*/) {
  if (!has_focus || select_all_on_click) return false;
  clamp_positions();
  const auto [from, to] = word_at(
      text, static_cast<std::size_t>(index_at(manager->resolve(style_name), x)));
  anchor = static_cast<int>(from);
  cursor = static_cast<int>(to);
  // Ends the drag begun by the press, so that a small pointer movement does not alter the selected
  // word.
  dragging = false;
  ensure_cursor_visible();
  offer_primary();
  return true;
}

// Moves the cursor alone; the anchor stays where the press left it, and that makes the selection.
// The primary selection is offered on release, not at each step.
bool GtkEntry::on_motion(int x, int /*y*/) {
  if (!dragging) return false;
  clamp_positions();
  cursor = index_at(manager->resolve(style_name), x);
  ensure_cursor_visible();
  return true;
}

bool GtkEntry::on_button_release(int /*x*/, int /*y*/, int button) {
  if (button != 1 || !dragging) return false;
  dragging = false;
  offer_primary();
  return true;
}

// Paints back to front: field, selection, text, then cursor, so the selection does not cover the
// text.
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

  // Centres the text by ascent less descent, or 10 without a font. A field 26 high with a rise of
  // 10 has its baseline 18 below y1.
  const int rise =
      style.font != nullptr ? style.font->ascent - style.font->descent : 10;
  const int baseline = y1 + (y2 - y1 + rise) / 2;
  if (!text.empty()) {
    const unsigned long fg = text_pixel(*this, style);
    const bool stars = masked && !reveal;
    const std::string_view all(text);
    // Character by character, so that only what lies inside the frame is
    // drawn; a tab keeps its stop from the start of the text.
    int pen = 0;
    const int x0 = screen_x(0);
    for (std::size_t i = 0; i < all.size();) {
      const std::size_t n = utf8_next(all, i) - i;
      const std::string_view real = all.substr(i, n);
      const std::string_view shown = stars ? std::string_view("*") : real;
      const int end = stars ? pen + text_width(style, shown)
                            : text_advance(style, real, pen);
      // A character partly inside the 3-pixel inset is drawn whole. With x1 at 20, one ending at
      // 23 is skipped and one ending at 24 is drawn. The pen advances either way, which keeps
      // later positions right.
      if (x0 + end > x1 + 3 && x0 + pen < x2 - 3) {
        draw_text(display, window, gc, style, fg, x0 + pen, baseline, shown,
                  pen);
      }
      pen = end;
      i += n;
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
}

}  // namespace torvane
