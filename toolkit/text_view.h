// GtkTextView: a multi-line text area. Lines wrap to the width, the view
// shows as many rows as fit from a top line, and a byte cursor moves with
// the arrow keys; when editable it takes typing, Tab, Return, BackSpace and
// Delete. Text is selected with Shift and the moves, Ctrl+A, a drag or a
// double click, and copied with Ctrl+C.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "draw/xlib.h"
#include "toolkit/clipboard.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/style.h"
#include "toolkit/style_manager.h"

namespace torvane {

// A marked run of a text view's text, drawn in a named style of the
// manager: its background behind the run (behind the whole row with
// `whole_line`) and, for a whole line, its foreground for the text. A mark
// with `tab_origin` draws nothing: the tab stops of the rest of its visual
// line count from its start, so the line's own text after a prefix such as
// "- " keeps the indentation it has on its own.
// A text view's selection background: light enough for the text colour
// of every mark to keep a contrast of 4.5:1 over it.
inline constexpr Srgb kTextSelectionRgb{195, 215, 250};

struct TextMark {
  int start = 0;  // byte range [start, end) of `text`, within one line
  int end = 0;
  std::string style;
  bool whole_line = false;
  bool tab_origin = false;
};

class GtkTextView {
 public:
  // A visual line: (start byte, length) into `text`.
  using Line = std::pair<int, int>;

  // Fields every widget starts with, in this order (see GtkLabel).
  Display* display = nullptr;
  int screen = 0;
  Window window = 0;
  GC gc = nullptr;
  SStyle_Manager* manager = nullptr;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string type_name = "GtkTextView";
  std::string text =
      "The quick brown fox jumps over the lazy dog.\n"
      "Pack my box with five dozen liquor jugs.\n\n"
      "Type here: lines wrap at the window edge,\n"
      "the arrow keys walk the cursor, and the\n"
      "view scrolls to keep the cursor in sight.";
  std::string style_name;
  bool visible = true;
  bool sensitive = true;
  bool has_focus = false;

  int cursor = 0;  // byte index, 0..length
  int anchor = 0;  // the selection's other end; none when equal to cursor
  bool dragging = false;  // a press started a drag selection
  bool show_cursor = true;
  int top_line = 0;      // first visual line shown
  bool editable = true;  // movement and paging work regardless
  bool wrap = true;
  int max_length = 0;  // in bytes; 0 or less means unlimited
  int alignment = 0;   // per visual line: 0 left, 1 centred, else right
  bool accept_tab = true;
  bool accept_newline = true;
  bool cursor_on = true;  // blink phase
  int margin = 6;         // inner margin on every side
  Srgb base_rgb{255, 255, 255};
  Srgb base_insensitive_rgb{235, 235, 235};
  Srgb focus_rgb{60, 120, 200};
  Srgb insensitive_rgb{140, 140, 140};
  Srgb cursor_rgb{20, 20, 20};
  // A scroll bar inside the right edge while the lines outnumber the rows;
  // its width is kept free of text whether or not it shows.
  bool scroll_bar = false;
  ScrollBar bar;
  Srgb track_rgb{235, 235, 235};
  Srgb thumb_rgb{150, 150, 150};
  Srgb selection_rgb = kTextSelectionRgb;
  std::function<void()> changed;  // after an edit made by a key
  // Where Ctrl+C copies to and a selection is offered as PRIMARY; the
  // window shell gives every text view its window's clipboard.
  Clipboard* clipboard = nullptr;
  // Marks over `text`, sorted by start, each within one logical line; the
  // whole-line marks of a row are drawn first, then the others over them.
  // set_text clears them.
  std::vector<TextMark> marks;

  GtkTextView(Display* display, int screen, Window window, GC gc,
              SStyle_Manager* manager, int x, int y, int width, int height);

  // Stores the text, cut to max_length (never inside a character); cursor,
  // anchor and top_line go to 0 and the marks are cleared. Calls
  // no callback and leaves the focus alone. The text it already has is not
  // skipped: a new listing, even one like the last, is shown from its top.
  void set_text(const std::string& s);

  // The visual lines in text order: each logical line (a text ending in
  // "\n" has a last, empty one) whole, or with `wrap` broken to the inner
  // width after the last fitting space, else after the last fitting byte
  // (at least one). Nothing wraps when the inner width is 10 pixels or
  // less. Never empty: an empty text gives (0, 0).
  void build_lines(std::vector<Line>& out);

  // Rows that fit inside the margins, at least 1.
  int visible_rows();

  // Scrolls by whole lines so that the cursor's line is shown.
  void ensure_cursor_visible();

  // Scrolls so that the visual line holding byte `at` is the top row, or
  // as near the top as the end of the text allows.
  void scroll_to_byte(int at);

  // A key for the focused, sensitive view; returns whether it was taken.
  // Up and Down move by logical lines keeping the place on screen; Page_Up
  // and Page_Down move the view only; with Control in `state`, Home and End
  // go to the start and the end of the text. Edits call `changed`. The
  // moves with Shift grow the selection from the anchor (without, they
  // drop it);
  // Ctrl+A selects all; Ctrl+C and Ctrl+Insert copy exactly the selected
  // bytes to the clipboard. A selection made by keys or the pointer
  // becomes the primary selection.
  bool on_key(KeySym keysym, const char* text, unsigned state = 0);

  // A press on the visible, sensitive view. The wheel (buttons 4 and 5)
  // scrolls three lines a notch. Button 1 on the scroll bar pages or starts
  // a drag of its thumb; elsewhere it takes the focus, puts the cursor and
  // the anchor at the boundary nearest the point on the row under it (a
  // press in a margin picks the nearest row shown), without scrolling, and
  // starts a drag selection.
  bool on_button_press(int x, int y, int button);
  // While the thumb is dragged, the view follows the pointer; during a drag
  // selection the cursor does (scrolled into view), growing the selection.
  bool on_motion(int x, int y);
  // Ends a drag of the thumb or of a selection.
  bool on_button_release(int x, int y, int button);
  // The second press of a double click: selects the word there (word_at).
  bool on_double_click(int x, int y);

  // Selects the whole text.
  void select_all();
  // The bytes between the anchor and the cursor.
  std::string selected_text() const;

  // The field, its outline, the rows shown and the cursor. On each row the
  // whole-line marks go under the selection and the span marks over it,
  // inset inside it so that both show.
  void draw();

 private:
  struct Metrics {
    int lh;  // line height
    int ascent;
  };
  Metrics metrics(const SStyle& style) const;
  int inner_width() const {
    return x2 - x1 - 2 * margin - 4 - (scroll_bar ? kScrollBarWidth : 0);
  }
  // The scroll range of `lines` visual lines (by default, of the text),
  // with the bar placed at the right edge.
  ScrollRange scroll_range(const SStyle& style, int lines);
  ScrollRange scroll_range(const SStyle& style);
  void build_lines(const SStyle& style, std::vector<Line>& out) const;
  int visible_rows(const SStyle& style) const;
  // The visual lines last built, and what they were built from: drawing a
  // long text again measures it again only when it or the width changed.
  struct LineCache {
    std::string text;
    int width = -1;
    bool wrap = false;
    const XFontStruct* font = nullptr;
    std::vector<Line> lines;
  };
  mutable LineCache line_cache_;
  int line_x(const SStyle& style, const Line& line) const;
  // The tab origin inside the visual line (see TextMark), or line.first.
  int origin_in(const Line& line) const;
  // The pen position of the first n bytes of the visual line, its tab stops
  // counted from its origin.
  int pen_in(const SStyle& style, const Line& line, int n) const;
  // The byte count n whose pen_in lies nearest to `target`.
  int boundary_in(const SStyle& style, const Line& line, int target) const;
  static int cursor_line(const std::vector<Line>& lines, int cursor);
  void ensure_cursor_visible(const SStyle& style);
  int length() const { return static_cast<int>(text.size()); }
  // The boundary nearest the point, on the row under it.
  int index_at(int x, int y);
  void offer_primary();
  // The moves and edits of on_key, which leave the anchor alone.
  bool move_or_edit(KeySym keysym, const char* text, unsigned state);
};

}  // namespace torvane
