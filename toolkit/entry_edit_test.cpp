// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <string>
#include <vector>

#include "toolkit/entry.h"
#include "toolkit/testutil.h"
#include "toolkit/text_edit.h"
#include "toolkit/text_view.h"

namespace torvane {
namespace {

using testing::StyledSurface;

// Drives the entry and the text view through key and pointer events and checks the text, cursor,
// anchor and selection they leave. Tables of cases hold a start state, a list of keys and the
// expected end state; the loops build a new unstyled surface and widget per case, so neither undo
// history nor drag state carries over. Keys are stored as keysym, state, text, while on_key takes
// keysym, text, state, so the loops reorder them. Without a font a byte is 8 pixels wide, which
// lets the pointer tests compute x from a byte index.
struct Key {
  KeySym keysym;
  unsigned state;
  const char* text;
};

constexpr unsigned kCtrl = ControlMask;
constexpr unsigned kShift = ShiftMask;

// The keysym is taken from the first byte, which works because X keysyms for printable ASCII equal
// the character codes. Pass a single ASCII character: a byte above 0x7f may sign-extend where char
// is signed.
Key typed(const char* t) { return {static_cast<KeySym>(t[0]), 0, t}; }

// Key sequences on a focused entry, and the text, cursor and anchor they
// leave.
TEST(EntryEditing, KeySequencesGiveTextCursorAndSelection) {
  // Positions are byte indices, not character counts, and the cursor comes before the anchor in
  // both pairs. In "h\xc3\xa9llo w" the first word ends at 6, since its second character takes two
  // bytes.
  struct Case {
    const char* name;
    const char* text;
    int cursor, anchor;
    std::vector<Key> keys;
    const char* want;
    int want_cursor, want_anchor;
  };
  // Control keys carry the control byte they produce: \x01 for Ctrl+A, \x1a for Ctrl+Z. In the
  // three-step case the run "ab", the BackSpace and the "x" are separate steps, so two undos go
  // from "ax" to "a" and then to "ab". In the cursor-move case "b" is typed before "a", and
  // undoing it also puts the cursor back at 0.
  const Case cases[] = {
      {"Shift+Right grows the selection", "hello world", 0, 0,
       {{XK_Right, kShift, ""}, {XK_Right, kShift, ""}}, "hello world", 2, 0},
      {"Shift+End from the middle", "hello world", 3, 3,
       {{XK_End, kShift, ""}}, "hello world", 11, 3},
      {"Shift+Home, then Left collapses to the left end", "hello world", 4, 4,
       {{XK_Home, kShift, ""}, {XK_Left, 0, ""}}, "hello world", 0, 0},
      {"Ctrl+A selects all", "hello world", 3, 3, {{'a', kCtrl, "\x01"}},
       "hello world", 11, 0},
      {"Ctrl+Right to word ends", "hello world", 0, 0,
       {{XK_Right, kCtrl, ""}, {XK_Right, kCtrl, ""}}, "hello world", 11, 11},
      {"Ctrl+Left to word starts", "hello world", 11, 11,
       {{XK_Left, kCtrl, ""}}, "hello world", 6, 6},
      {"Ctrl+Shift+Right selects a word", "hello world", 0, 0,
       {{XK_Right, kCtrl | kShift, ""}}, "hello world", 5, 0},
      {"words of other characters than ASCII", "h\xc3\xa9llo w", 0, 0,
       {{XK_Right, kCtrl, ""}}, "h\xc3\xa9llo w", 6, 6},
      {"Ctrl+BackSpace deletes the word before", "hello world", 11, 11,
       {{XK_BackSpace, kCtrl, ""}}, "hello ", 6, 6},
      {"Ctrl+BackSpace takes the spaces with it", "hello world", 6, 6,
       {{XK_BackSpace, kCtrl, ""}}, "world", 0, 0},
      {"Ctrl+Delete deletes the word after", "hello world", 0, 0,
       {{XK_Delete, kCtrl, ""}}, " world", 0, 0},
      {"typing replaces the selection", "hello world", 0, 0,
       {{'a', kCtrl, "\x01"}, typed("x")}, "x", 1, 1},
      {"a typed run is one undo step, and is redone", "", 0, 0,
       {typed("a"), typed("b"), typed("c"), {'z', kCtrl, "\x1a"}}, "", 0, 0},
      {"redo", "", 0, 0,
       {typed("a"), typed("b"), {'z', kCtrl, "\x1a"},
        {'Z', kCtrl | kShift, "\x1a"}},
       "ab", 2, 2},
      {"typing, deleting and typing are three steps", "", 0, 0,
       {typed("a"), typed("b"), {XK_BackSpace, 0, ""}, typed("x"),
        {'z', kCtrl, "\x1a"}, {'z', kCtrl, "\x1a"}},
       "ab", 2, 2},
      {"a cursor move ends a typed run", "", 0, 0,
       {typed("a"), {XK_Left, 0, ""}, typed("b"), {'z', kCtrl, "\x1a"}},
       "a", 0, 0},
      {"undo restores the selection cut", "hello world", 0, 5,
       {{XK_Delete, 0, ""}, {'z', kCtrl, "\x1a"}}, "hello world", 0, 5},
      {"undo with nothing to undo", "abc", 1, 1, {{'z', kCtrl, "\x1a"}},
       "abc", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StyledSurface s(/*styled=*/false);
    GtkEntry e = s.make<GtkEntry>(10, 10, 300, 28);
    e.has_focus = true;
    // Written to the fields directly because set_text would record an undo step, and the case with
    // nothing to undo needs an empty history. It also lets a case start with any cursor and
    // anchor.
    e.text = c.text;
    e.cursor = c.cursor;
    e.anchor = c.anchor;
    // A key counts as taken even when it changes nothing, as Ctrl+Z does with no step to undo.
    for (const Key& k : c.keys) EXPECT_TRUE(e.on_key(k.keysym, k.text, k.state));
    EXPECT_EQ(e.text, c.want);
    EXPECT_EQ(e.cursor, c.want_cursor);
    EXPECT_EQ(e.anchor, c.want_anchor);
  }
}

// A field that is not editable still selects and moves, and edits nothing.
TEST(EntryEditing, NotEditableSelectsButNeverEdits) {
  StyledSurface s(/*styled=*/false);
  GtkEntry e = s.make<GtkEntry>(10, 10, 300, 28);
  e.has_focus = true;
  e.editable = false;
  e.set_text("hello world");
  e.cursor = e.anchor = 11;
  // An edit key is refused outright here, whereas the movement key below is still taken and
  // selects back from 11 to the word start at 6.
  EXPECT_FALSE(e.on_key(XK_BackSpace, "", ControlMask));
  EXPECT_TRUE(e.on_key(XK_Left, "", ControlMask | ShiftMask));
  EXPECT_EQ(e.text, "hello world");
  EXPECT_EQ(e.cursor, 6);
  EXPECT_EQ(e.anchor, 11);
}

TEST(EntryEditing, ADoubleClickSelectsTheWordUnderThePointer) {
  struct Case {
    const char* text;
    int index;  // the boundary clicked, 8 pixels a byte
    int from, to;
  };
  // Word characters include the underscore, so index 6 selects bar_baz, bytes 4 to 11, and stops
  // before the comma.
  const Case cases[] = {
      {"foo bar_baz, qux", 6, 4, 11},
      {"foo bar_baz, qux", 3, 3, 4},   // the space
      {"foo bar_baz, qux", 16, 13, 16},  // the end: the last word
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    StyledSurface s(/*styled=*/false);
    GtkEntry e = s.make<GtkEntry>(10, 10, 300, 28);
    e.set_text(c.text);
    // The text starts 8 pixels inside x1 = 10, so boundary 6 lies at 18 + 48 = 66.
    const int x = 18 + 8 * c.index;
    // The press has to come first: it gives the entry the focus that on_double_click needs and
    // starts the drag that the double click must end.
    ASSERT_TRUE(e.on_button_press(x, 20, 1));
    ASSERT_TRUE(e.on_double_click(x, 20));
    EXPECT_EQ(e.anchor, c.from);
    EXPECT_EQ(e.cursor, c.to);
    EXPECT_FALSE(e.dragging);
  }
}

// A program's set_text is a step as well: Ctrl+Z brings back what was
// typed; setting the same text again (a relayout) is none.
TEST(EntryEditing, ANewTextFromTheProgramCanBeUndone) {
  StyledSurface s(/*styled=*/false);
  GtkEntry e = s.make<GtkEntry>(10, 10, 300, 28);
  e.has_focus = true;
  e.set_text("");
  e.on_key(XK_q, "q");
  e.set_text("def\\s+");
  e.set_text("def\\s+");
  // One undo is enough to get back to "q" only if the repeated set_text recorded nothing;
  // otherwise "def\s+" would still be there.
  ASSERT_TRUE(e.on_key('z', "\x1a", ControlMask));
  EXPECT_EQ(e.text, "q");
  ASSERT_TRUE(e.on_key('z', "\x1a", ControlMask));
  EXPECT_EQ(e.text, "");
}

// The text view selects as the entry does, across lines, and its
// selection is exactly the bytes between anchor and cursor.
TEST(TextViewSelection, KeySequencesSelectAcrossLines) {
  struct Case {
    const char* name;
    int cursor;
    std::vector<Key> keys;
    int want_cursor, want_anchor;
    const char* selected;
  };
  // The line breaks are bytes 7 and 13 and the length is 14. Shift+Down from 2 keeps the column,
  // landing at 8 + 2 = 10.
  const char* text = "one two\nthree\n";
  // After Ctrl+A a plain Left steps back from the cursor, 14 to 13, whereas the entry collapses to
  // the left end of its selection.
  const Case cases[] = {
      {"Shift+Down", 2, {{XK_Down, kShift, ""}}, 10, 2, "e two\nth"},
      {"Shift+End, Shift+Right over the break", 4,
       {{XK_End, kShift, ""}, {XK_Right, kShift, ""}}, 8, 4, "two\n"},
      {"Ctrl+A", 3, {{'a', kCtrl, "\x01"}}, 14, 0, "one two\nthree\n"},
      {"a move drops the selection", 0,
       {{'a', kCtrl, "\x01"}, {XK_Left, 0, ""}}, 13, 13, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StyledSurface s(/*styled=*/false);
    GtkTextView v = s.make<GtkTextView>(10, 10, 300, 200);
    v.set_text(text);
    v.has_focus = true;
    v.cursor = v.anchor = c.cursor;
    for (const Key& k : c.keys) EXPECT_TRUE(v.on_key(k.keysym, k.text, k.state));
    EXPECT_EQ(v.cursor, c.want_cursor);
    EXPECT_EQ(v.anchor, c.want_anchor);
    EXPECT_EQ(v.selected_text(), c.selected);
  }
}

// A drag selects from the press to the pointer; a double click a word.
TEST(TextViewSelection, DragAndDoubleClick) {
  StyledSurface s(/*styled=*/false);
  GtkTextView v = s.make<GtkTextView>(10, 10, 300, 200);
  v.set_text("alpha beta\ngamma");
  // Selecting by pointer must work in a read-only view too.
  v.editable = false;
  const int row = 10 + v.margin + 2;  // inside the first row
  // Columns start at x = 16, 6 pixels inside x1. Dragging from boundary 2 to boundary 8 covers
  // bytes 2 to 7 of the first line, "pha be".
  ASSERT_TRUE(v.on_button_press(16 + 8 * 2, row, 1));
  EXPECT_TRUE(v.on_motion(16 + 8 * 8, row));
  EXPECT_TRUE(v.on_button_release(16 + 8 * 8, row, 1));
  EXPECT_EQ(v.selected_text(), "pha be");
  EXPECT_FALSE(v.on_motion(16, row));  // the drag has ended
  ASSERT_TRUE(v.on_button_press(16 + 8 * 7, row, 1));
  ASSERT_TRUE(v.on_double_click(16 + 8 * 7, row));
  EXPECT_EQ(v.selected_text(), "beta");
}

}  // namespace
}  // namespace torvane
