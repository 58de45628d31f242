// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/entry.h"

#include <string>

#include "toolkit/testutil.h"

namespace torvane {
namespace {

using testing::StyledSurface;

// Without a font every byte is 8 pixels wide and the text starts at x1 + 8.
class EntryKeysTest : public ::testing::Test {
 protected:
  EntryKeysTest() : s(/*styled=*/false), e(s.make<GtkEntry>(10, 10, 200, 28)) {
    e.has_focus = true;
    e.changed = [this] { ++changes; };
    e.activate = [this] { ++activations; };
  }
  void set(const std::string& text, int cursor, int anchor) {
    e.text = text;
    e.cursor = cursor;
    e.anchor = anchor;
  }

  StyledSurface s;
  GtkEntry e;
  int changes = 0;
  int activations = 0;
};

TEST_F(EntryKeysTest, Defaults) {
  GtkEntry fresh = s.make<GtkEntry>(0, 0, 100, 20);
  EXPECT_EQ(fresh.type_name, "GtkEntry");
  EXPECT_EQ(fresh.text, "Sample text");
  EXPECT_EQ(fresh.cursor, 11);
  EXPECT_EQ(fresh.anchor, 11);
  EXPECT_EQ(fresh.placeholder, "Type here...");
  EXPECT_FALSE(fresh.has_focus);
  EXPECT_TRUE(fresh.editable);
}

struct KeyCase {
  const char* what;
  const char* text;
  int cursor, anchor;
  KeySym key;
  const char* typed;
  bool taken;
  const char* result;
  int result_cursor;  // the anchor follows it
  int changes;
};

TEST_F(EntryKeysTest, Keys) {
  const KeyCase cases[] = {
      {"type", "abc", 1, 1, 'x', "x", true, "axbc", 2, 1},
      {"type a run", "abc", 3, 3, 'x', "xyz", true, "abcxyz", 6, 1},
      {"type skips control bytes", "", 0, 0, 'x', "a\tb", true, "ab", 2, 1},
      {"type replaces the selection", "abcdef", 5, 2, 'x', "x", true, "abxf", 3,
       1},
      {"tab text", "abc", 1, 1, XK_Tab, "\t", false, "abc", 1, 0},
      {"no text", "abc", 1, 1, XK_F1, nullptr, false, "abc", 1, 0},
      {"empty text", "abc", 1, 1, XK_F1, "", false, "abc", 1, 0},
      {"left", "abc", 2, 2, XK_Left, nullptr, true, "abc", 1, 0},
      {"left at 0", "abc", 0, 0, XK_Left, nullptr, true, "abc", 0, 0},
      {"right at end", "abc", 3, 3, XK_Right, nullptr, true, "abc", 3, 0},
      {"left with selection", "abcdefg", 5, 2, XK_Left, nullptr, true,
       "abcdefg", 2, 0},
      {"right with selection", "abcdefg", 2, 5, XK_Right, nullptr, true,
       "abcdefg", 5, 0},
      {"home", "abcdefg", 4, 6, XK_Home, nullptr, true, "abcdefg", 0, 0},
      {"end", "abcdefg", 4, 1, XK_End, nullptr, true, "abcdefg", 7, 0},
      {"backspace", "abc", 2, 2, XK_BackSpace, nullptr, true, "ac", 1, 1},
      {"backspace at 0", "abc", 0, 0, XK_BackSpace, nullptr, true, "abc", 0, 0},
      {"backspace on a selection", "abcdef", 1, 4, XK_BackSpace, nullptr, true,
       "aef", 1, 1},
      {"delete", "abc", 1, 1, XK_Delete, nullptr, true, "ac", 1, 1},
      {"delete at end", "abc", 3, 3, XK_Delete, nullptr, true, "abc", 3, 0},
      {"delete on a selection", "abcdef", 4, 1, XK_Delete, nullptr, true, "aef",
       1, 1},
      // The application may shorten the text behind the entry's back.
      {"backspace past the end", "ab", 9, 9, XK_BackSpace, nullptr, true, "a",
       1, 1},
      {"type past the end", "ab", 9, 5, 'x', "x", true, "abx", 3, 1},
      // By character: a 2-byte, a 3-byte character and invalid bytes.
      {"type UTF-8", "caf", 3, 3, 0xE9, "\xc3\xa9", true, "caf\xc3\xa9", 5, 1},
      {"type a 3-byte character", "", 0, 0, 0x1004E2D, "\xe4\xb8\xad", true,
       "\xe4\xb8\xad", 3, 1},
      {"type invalid bytes", "a", 1, 1, 'x', "\xff", false, "a", 1, 0},
      {"left over 2 bytes", "h\xc3\xa9", 3, 3, XK_Left, nullptr, true,
       "h\xc3\xa9", 1, 0},
      {"right over 3 bytes", "\xe2\x82\xac!", 0, 0, XK_Right, nullptr, true,
       "\xe2\x82\xac!", 3, 0},
      {"right over an invalid byte", "\xff\xc3\xa9", 0, 0, XK_Right, nullptr,
       true, "\xff\xc3\xa9", 1, 0},
      {"backspace 2 bytes", "h\xc3\xa9", 3, 3, XK_BackSpace, nullptr, true,
       "h", 1, 1},
      {"delete 3 bytes", "\xe2\x82\xac!", 0, 0, XK_Delete, nullptr, true, "!",
       0, 1},
      {"delete one invalid byte", "a\xc3\xc3\xa9", 1, 1, XK_Delete, nullptr,
       true, "a\xc3\xa9", 1, 1},
      // A cursor the application left inside a character moves to its start.
      {"backspace from inside a character", "h\xc3\xa9", 2, 2, XK_BackSpace,
       nullptr, true, "\xc3\xa9", 0, 1},
  };
  for (const KeyCase& c : cases) {
    set(c.text, c.cursor, c.anchor);
    changes = 0;
    EXPECT_EQ(e.on_key(c.key, c.typed), c.taken) << c.what;
    EXPECT_EQ(e.text, c.result) << c.what;
    if (c.taken) {
      EXPECT_EQ(e.cursor, c.result_cursor) << c.what;
      EXPECT_EQ(e.anchor, c.result_cursor) << c.what;
    }
    EXPECT_EQ(changes, c.changes) << c.what;
  }
}

TEST_F(EntryKeysTest, ReturnActivatesEvenWhenNotEditable) {
  e.editable = false;
  EXPECT_TRUE(e.on_key(XK_Return, "\r"));
  EXPECT_TRUE(e.on_key(XK_KP_Enter, "\r"));
  EXPECT_EQ(activations, 2);
  EXPECT_EQ(changes, 0);
  // Cursor keys still work; edits do not.
  set("abc", 3, 3);
  EXPECT_TRUE(e.on_key(XK_Left, nullptr));
  EXPECT_EQ(e.cursor, 2);
  EXPECT_FALSE(e.on_key('x', "x"));
  EXPECT_FALSE(e.on_key(XK_BackSpace, "\b"));
  EXPECT_EQ(e.text, "abc");
}

TEST_F(EntryKeysTest, OnlyTheFocusedSensitiveEntryTakesKeys) {
  set("abc", 3, 3);
  e.cursor_on = false;
  e.has_focus = false;
  EXPECT_FALSE(e.on_key('x', "x"));
  EXPECT_FALSE(e.cursor_on);
  e.has_focus = true;
  e.sensitive = false;
  EXPECT_FALSE(e.on_key(XK_Return, "\r"));
  EXPECT_EQ(activations, 0);
  e.sensitive = true;
  EXPECT_TRUE(e.on_key(XK_Left, nullptr));
  EXPECT_TRUE(e.cursor_on);
}

TEST_F(EntryKeysTest, InputFilters) {
  struct Case {
    const char* what;
    int max_length;
    bool digits_only;
    int case_mode;
    const char* typed;
    const char* result;
  };
  const Case cases[] = {
      {"max_length", 5, false, 0, "xyz", "abcdx"},
      {"digits", 0, true, 0, "a1", "abcd1"},
      {"digits, none", 0, true, 0, "ab", "abcd"},
      {"upper", 0, false, 1, "xY1", "abcdXY1"},
      {"lower", 0, false, 2, "XyZ", "abcdxyz"},
      {"max_length keeps whole characters", 7, false, 0, "\xc3\xa9\xe2\x82\xac",
       "abcd\xc3\xa9"},
      {"digits skip UTF-8", 0, true, 0, "\xc3\xa9" "1", "abcd1"},
      {"case leaves UTF-8 alone", 0, false, 1, "\xc3\xa9x", "abcd\xc3\xa9X"},
  };
  for (const Case& c : cases) {
    set("abcd", 4, 4);
    e.max_length = c.max_length;
    e.digits_only = c.digits_only;
    e.case_mode = c.case_mode;
    changes = 0;
    // A key whose first byte is printable is taken, even if nothing of it
    // gets in.
    EXPECT_TRUE(e.on_key('x', c.typed)) << c.what;
    EXPECT_EQ(e.text, c.result) << c.what;
    EXPECT_EQ(changes, 1) << c.what;
  }
}

TEST_F(EntryKeysTest, SetTextFiltersAndMovesTheCursorToTheEnd) {
  struct Case {
    int max_length;
    bool digits_only;
    int case_mode;
    const char* text;
    const char* result;
  };
  const Case cases[] = {
      {0, true, 0, "a1b2c3", "123"},     {3, false, 0, "abcdef", "abc"},
      {0, false, 1, "MixEd1", "MIXED1"}, {0, false, 2, "MixEd1", "mixed1"},
      {2, true, 0, "x9y8z7", "98"},
      {3, false, 0, "a\xe2\x82\xac", "a"},  // a character is never split
  };
  for (const Case& c : cases) {
    e.max_length = c.max_length;
    e.digits_only = c.digits_only;
    e.case_mode = c.case_mode;
    changes = 0;
    e.set_text(c.text);
    EXPECT_EQ(e.text, c.result) << c.text;
    EXPECT_EQ(e.cursor, static_cast<int>(e.text.size())) << c.text;
    EXPECT_EQ(e.anchor, e.cursor) << c.text;
    EXPECT_EQ(changes, 0) << c.text;
  }
}

TEST_F(EntryKeysTest, ScrollsToKeepTheCursorInView) {
  // 200 wide: 184 pixels of text, 23 bytes.
  e.set_text(std::string(40, 'w'));
  EXPECT_EQ(e.cursor, 40);
  EXPECT_EQ(e.scroll_x, 40 * 8 - 184);
  EXPECT_TRUE(e.on_key(XK_Home, nullptr));
  EXPECT_EQ(e.scroll_x, 0);
  // Moving right scrolls only once the cursor passes the right edge.
  for (int i = 0; i < 23; ++i) e.on_key(XK_Right, nullptr);
  EXPECT_EQ(e.scroll_x, 0);
  e.on_key(XK_Right, nullptr);
  EXPECT_EQ(e.scroll_x, 8);
  e.set_text("short");
  EXPECT_EQ(e.scroll_x, 0);
}

// The window sets each entry's own text again after a resize, so that
// the cursor and the scroll fit the new width: the same text is no no-op.
TEST_F(EntryKeysTest, SetTextWithItsOwnTextRefitsTheCursorToANewWidth) {
  e.set_text(std::string(40, 'w'));
  e.on_key(XK_Home, nullptr);
  e.x2 = e.x1 + 100;  // 84 pixels of text
  e.set_text(e.text);
  EXPECT_EQ(e.cursor, 40);
  EXPECT_EQ(e.anchor, 40);
  EXPECT_EQ(e.scroll_x, 40 * 8 - 84);
  EXPECT_EQ(changes, 0);
}

TEST_F(EntryKeysTest, ClickPutsTheCursorAtTheNearestBoundary) {
  struct Case {
    int x;
    int alignment;
    int cursor;
  };
  // Text "abcd" at tx = 18 (left), boundaries every 8 pixels. Right-aligned
  // in 200: free = 200 - 32 - 16 = 152, tx = 170; centred: tx = 94.
  const Case cases[] = {
      {18, 0, 0},  {21, 0, 0},  {22, 0, 0},  // 22: a tie, the earlier wins
      {23, 0, 1},  {38, 0, 2},  {10, 0, 0},      {209, 0, 4},     {170, 2, 0},
      {174, 2, 0}, {175, 2, 1}, {94 + 12, 1, 1}, {94 + 13, 1, 2},
  };
  for (const Case& c : cases) {
    set("abcd", 0, 0);
    e.has_focus = false;
    e.alignment = c.alignment;
    ASSERT_TRUE(e.on_button_press(c.x, 20, 1)) << c.x;
    EXPECT_EQ(e.cursor, c.cursor) << c.x << " align " << c.alignment;
    EXPECT_EQ(e.anchor, c.cursor) << c.x;
    EXPECT_TRUE(e.has_focus);
    EXPECT_TRUE(e.on_button_release(c.x, 20, 1));
  }
  // Centred in 201: free = 153, and the half is rounded down, so tx = 94
  // again and 107 lies nearer to boundary 2 (110) than to 1 (102).
  set("abcd", 0, 0);
  e.alignment = 1;
  e.x2 = e.x1 + 201;
  ASSERT_TRUE(e.on_button_press(94 + 13, 20, 1));
  EXPECT_EQ(e.cursor, 2);
}

TEST_F(EntryKeysTest, PressesOutsideOrOtherButtonsAreNotTaken) {
  set("abcd", 0, 0);
  e.has_focus = false;
  EXPECT_FALSE(e.on_button_press(9, 20, 1));
  EXPECT_FALSE(e.on_button_press(20, 20, 3));
  e.sensitive = false;
  EXPECT_FALSE(e.on_button_press(20, 20, 1));
  e.sensitive = true;
  e.visible = false;
  EXPECT_FALSE(e.on_button_press(20, 20, 1));
  EXPECT_FALSE(e.has_focus);
  EXPECT_FALSE(e.on_button_release(20, 20, 1));  // no drag
}

TEST_F(EntryKeysTest, DragSelects) {
  set("abcdefgh", 0, 0);
  ASSERT_TRUE(e.on_button_press(18 + 8, 20, 1));
  EXPECT_TRUE(e.dragging);
  EXPECT_TRUE(e.on_motion(18 + 40, 25));
  EXPECT_EQ(e.anchor, 1);
  EXPECT_EQ(e.cursor, 5);
  EXPECT_FALSE(e.on_button_release(0, 0, 2));
  EXPECT_TRUE(e.on_button_release(0, 0, 1));
  EXPECT_FALSE(e.on_motion(18, 20));
  EXPECT_EQ(e.cursor, 5);
}

TEST_F(EntryKeysTest, SelectAllOnClick) {
  set("abcdefgh", 3, 3);
  e.select_all_on_click = true;
  ASSERT_TRUE(e.on_button_press(30, 20, 1));
  EXPECT_EQ(e.anchor, 0);
  EXPECT_EQ(e.cursor, 8);
}

// Drawing, with the real font.
class EntryDrawTest : public ::testing::Test {
 protected:
  EntryDrawTest() : e(s.make<GtkEntry>(20, 20, 240, 28)) {
    white = s.rgb({255, 255, 255});
  }
  int screen_x(int i) { return 28 + e.char_x(i) - e.scroll_x; }

  StyledSurface s;
  GtkEntry e;
  unsigned long white = 0;
};

TEST_F(EntryDrawTest, SelectionBand) {
  const unsigned long band = s.rgb({180, 205, 245});
  e.set_text("hello world");
  e.anchor = 2;
  e.cursor = 7;
  e.has_focus = true;
  e.draw();
  const int left = screen_x(2);
  const int right = screen_x(7);
  // Rows y1 + 4 .. y2 - 5, x from the left end to just before the right.
  EXPECT_EQ(s.surface.count(left, 24, right - left, 1, band), right - left);
  EXPECT_EQ(s.surface.count(left, 43, right - left, 1, band), right - left);
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, band),
            s.surface.count(left, 24, right - left, 20, band));
  EXPECT_EQ(s.surface.pixel(left - 1, 24), white);
  EXPECT_EQ(s.surface.pixel(right, 24), white);

  // Unfocused: shown, unless hidden on purpose.
  e.has_focus = false;
  e.draw();
  EXPECT_EQ(s.surface.pixel(left, 24), band);
  e.hide_selection_unfocused = true;
  e.draw();
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, band), 0);
}

TEST_F(EntryDrawTest, FieldOutlineAndCursor) {
  const unsigned long focus = s.rgb({60, 120, 200});
  const unsigned long cursor = s.rgb({20, 20, 20});
  e.set_text("abc");
  e.draw();
  EXPECT_EQ(s.surface.pixel(200, 30), white);
  EXPECT_EQ(s.surface.pixel(140, 20), s.rgb(testing::kBorder));
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, focus), 0);

  e.has_focus = true;
  e.cursor = e.anchor = 1;
  e.draw();
  EXPECT_EQ(s.surface.pixel(140, 20), focus);
  // The focus outline is two pixels wide.
  EXPECT_EQ(s.surface.count(140, 16, 1, 8, focus), 2);
  // From y1 + 5 to y2 - 5; the focus outline left the GC 2 pixels wide, and
  // a wide line stops short of its end point.
  const int x = screen_x(1);
  EXPECT_EQ(s.surface.pixel(x, 25), cursor);
  EXPECT_EQ(s.surface.pixel(x, 42), cursor);
  EXPECT_NE(s.surface.pixel(x, 44), cursor);

  e.cursor_on = false;
  e.text = "";
  e.draw();
  EXPECT_EQ(s.surface.pixel(screen_x(0), 25), white);

  e.sensitive = false;
  e.draw();
  EXPECT_EQ(s.surface.pixel(200, 30), s.rgb({235, 235, 235}));
}

TEST_F(EntryDrawTest, MaskedTextShowsStarsWithTheRealWidths) {
  e.set_text("***");
  e.draw();
  const auto stars = s.surface.pixels(20, 20, 241, 29);
  e.set_text("abc");
  e.masked = true;
  e.draw();
  EXPECT_EQ(s.surface.pixels(20, 20, 241, 29), stars);
  e.reveal = true;
  e.draw();
  EXPECT_NE(s.surface.pixels(20, 20, 241, 29), stars);
}

// Masked UTF-8: one star per character, and the cursor after the second
// character stands after the second star.
TEST_F(EntryDrawTest, MaskedUtf8ShowsOneStarPerCharacter) {
  e.set_text("**");
  e.draw();
  const auto stars = s.surface.pixels(20, 20, 241, 29);
  e.set_text("\xc3\xa9\xe2\x82\xac");
  e.masked = true;
  e.draw();
  EXPECT_EQ(s.surface.pixels(20, 20, 241, 29), stars);
  EXPECT_EQ(e.char_x(5), 2 * XTextWidth(s.font(), "*", 1));
}

// The text drawn and the cursor agree: after "h\xc3\xa9" the cursor stands
// two glyphs on, where the same text drawn as 16-bit glyphs ends.
TEST_F(EntryDrawTest, CursorStandsAfterTheDrawnCharacters) {
  const struct {
    const char* text;
    int columns;
  } cases[] = {{"h\xc3\xa9", 2}, {"\xe2\x82\xac\xe2\x82\xac", 2},
               {"a\xff", 2}, {"a\tb", 9}};
  const int col = XTextWidth(s.font(), " ", 1);
  for (const auto& c : cases) {
    e.set_text(c.text);
    EXPECT_EQ(e.char_x(e.cursor), c.columns * col) << c.text;
    e.has_focus = true;
    e.cursor_on = true;
    e.draw();
    const unsigned long cursor = s.rgb({20, 20, 20});
    // The cursor line, 8 pixels in from x1 = 20.
    EXPECT_EQ(s.surface.pixel(28 + c.columns * col, 26), cursor) << c.text;
  }
}

TEST_F(EntryDrawTest, PlaceholderWhileEmpty) {
  const unsigned long grey = s.rgb({150, 150, 150});
  e.set_text("");
  e.draw();
  EXPECT_GT(s.surface.count(28, 20, 200, 28, grey), 0);
  e.has_focus = true;
  e.draw();
  EXPECT_GT(s.surface.count(28, 20, 200, 28, grey), 0);
  e.set_text("x");
  e.draw();
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, grey), 0);
}

TEST_F(EntryDrawTest, ScrolledTextIsClippedToTheField) {
  const unsigned long fg = s.rgb(testing::kFg);
  const int w = XTextWidth(s.font(), "m", 1);
  e.set_text(std::string(80, 'm'));
  ASSERT_GT(e.scroll_x, 0);
  e.draw();
  // A byte is drawn only when it reaches right of x1 + 3 and starts left of
  // x2 - 3, so nothing lands further out than one glyph.
  EXPECT_EQ(s.surface.count(0, 20, 23 - w, 29, fg), 0);
  EXPECT_GT(s.surface.count(23, 20, 234, 29, fg), 0);
  e.on_key(XK_Home, nullptr);  // not focused: no effect
  e.has_focus = true;
  e.on_key(XK_Home, nullptr);
  ASSERT_EQ(e.scroll_x, 0);
  e.draw();
  EXPECT_EQ(s.surface.count(257 + w, 20, 400 - 257 - w, 29, fg), 0);
}

}  // namespace
}  // namespace torvane
