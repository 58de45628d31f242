// GtkEntry: a single-line text field holding UTF-8. The cursor, deletion
// and the selection go by character (an invalid byte is a character of its
// own, see sys/utf8.h); any text without control characters can be
// typed. It scrolls horizontally to keep
// the cursor in view, shows a placeholder while empty, and can mask its
// text, take digits only, force case and limit its length.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "draw/xlib.h"
#include "toolkit/clipboard.h"
#include "toolkit/style.h"
#include "toolkit/style_manager.h"
#include "toolkit/text_edit.h"

namespace torvane {

class GtkEntry {
 public:
  // Fields every widget starts with, in this order (see GtkLabel).
  Display* display = nullptr;
  int screen = 0;
  Window window = 0;
  GC gc = nullptr;
  SStyle_Manager* manager = nullptr;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string type_name = "GtkEntry";
  std::string text = "Sample text";
  std::string style_name;
  bool visible = true;
  bool sensitive = true;
  bool has_focus = false;

  std::string placeholder = "Type here...";  // shown while text is empty
  // Byte index of the cursor and the other end of the selection; equal when
  // nothing is selected. Both stay on character boundaries within
  // 0..length.
  int cursor = static_cast<int>(text.size());
  int anchor = static_cast<int>(text.size());
  int scroll_x = 0;      // horizontal scroll in pixels, never negative
  int max_length = 0;    // in bytes, never splitting a character; 0 or less
                         // means unlimited
  bool editable = true;  // cursor keys work regardless
  bool masked = false;   // draw each character as "*"
  bool reveal = false;   // draw the real bytes even when masked
  int alignment = 0;     // 0 left, 1 centred, other positive: right
  int case_mode = 0;     // 0 as typed, 1 upper case, 2 lower case
  bool digits_only = false;
  bool hide_selection_unfocused = false;
  bool select_all_on_click = false;
  bool dragging = false;  // a press started a drag selection
  bool cursor_on = true;  // blink phase
  Srgb base_rgb{255, 255, 255};
  Srgb base_insensitive_rgb{235, 235, 235};
  Srgb focus_rgb{60, 120, 200};
  Srgb selection_rgb{180, 205, 245};
  Srgb placeholder_rgb{150, 150, 150};
  Srgb insensitive_rgb{140, 140, 140};
  Srgb cursor_rgb{20, 20, 20};
  std::function<void()> changed;   // after an edit made by a key
  std::function<void()> activate;  // on Return or keypad Enter
  // Where copies go and pastes come from; none: copy and paste do nothing.
  // The window shell gives every entry its window's clipboard.
  Clipboard* clipboard = nullptr;
  EditHistory history;  // Ctrl+Z and Ctrl+Shift+Z

  GtkEntry(Display* display, int screen, Window window, GC gc,
           SStyle_Manager* manager, int x, int y, int width, int height);

  // Replaces the text, filtered by digits_only and case_mode and cut to
  // max_length; puts the cursor at the end with nothing selected and
  // scrolls it into view. Calls no callback; a new text is a step in the
  // undo history. The text it already has is not skipped: setting it again
  // is how the window re-places the cursor and the scroll after the field
  // changed width.
  void set_text(const std::string& s);

  // A key for the focused, sensitive entry: `keysym` is the X keysym, `text`
  // the bytes it produced (may be null or empty) and `state` the modifiers.
  // Returns whether the key was taken. Cursor keys and Return work even
  // when not editable; edits call `changed`, Return calls `activate`.
  //   Left, Right, Home, End   move; with Shift the selection grows from
  //                            the anchor; with Ctrl Left and Right move
  //                            by word (toolkit/text_edit.h)
  //   BackSpace, Delete        delete the selection, else the character
  //                            (with Ctrl the word) before or after
  //   Ctrl+A                   select all
  //   Ctrl+C, Ctrl+Insert      copy the selection to the clipboard
  //   Ctrl+X, Shift+Delete     cut it
  //   Ctrl+V, Shift+Insert     paste the clipboard's first line over the
  //                            selection
  //   Ctrl+Z, Ctrl+Shift+Z     undo and redo an edit
  //   a typing key             its text replaces the selection
  // A masked entry copies nothing. A selection made by keys or the pointer
  // becomes the primary selection.
  bool on_key(KeySym keysym, const char* text, unsigned state = 0);

  // A button-1 press on the visible, sensitive entry: takes the focus,
  // puts the cursor at the nearest character boundary (the earlier one on
  // a tie; everything selected with select_all_on_click) and starts a drag.
  // Button 2 takes the focus and pastes the primary selection's first line
  // at the pointer.
  bool on_button_press(int x, int y, int button);

  // The second press of a double click (after its on_button_press), on the
  // focused entry: selects the word at x (word_at) and ends the drag.
  bool on_double_click(int x, int y);

  // Ends a drag selection on the release of button 1.
  bool on_button_release(int x, int y, int button);

  // While dragging, moves the cursor to the boundary nearest x, growing the
  // selection from the anchor.
  bool on_motion(int x, int y);

  // Selects the whole text, the cursor at its end, and scrolls the cursor
  // into view.
  void select_all();

  // The bytes between the anchor and the cursor.
  std::string selected_text() const;

  // Scrolls horizontally just enough to show the cursor.
  void ensure_cursor_visible();

  // Pixel width of the first min(i, length) bytes as drawn (0 for i <= 0).
  int char_x(int i);

  // The field, its outline (the focus colour while focused), the selection,
  // the text or the placeholder and the cursor.
  void draw();

 private:
  int char_x(const SStyle& style, int i) const;
  int text_origin(const SStyle& style) const;
  int index_at(const SStyle& style, int x) const;
  int length() const { return static_cast<int>(text.size()); }
  // The character boundary before and after byte i (see sys/utf8.h).
  int prev(int i) const;
  int next(int i) const;
  static std::size_t chars_in(std::string_view s);
  bool has_selection() const { return cursor != anchor; }
  // Types `typed` over the selection as typing keys do (filters, case and
  // max_length applied); false when its first character is not typable.
  bool insert_text(std::string_view typed);
  // Pastes the first line of `which` over the selection as one undo step;
  // false when there was nothing to paste.
  bool paste(Selection which);
  // Offers a non-empty selection of an unmasked entry as the primary
  // selection.
  void offer_primary();

  void delete_selection();
  void clamp_positions();
};

}  // namespace torvane
