// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/text_view.h"

#include <string>
#include <vector>

#include "toolkit/testutil.h"

namespace torvane {
namespace {

using testing::StyledSurface;
using Lines = std::vector<GtkTextView::Line>;

// Without a font every byte is 8 pixels wide, a line is 16 high and the
// inner width is width - 2 * 6 - 4.
class TextViewTest : public ::testing::Test {
 protected:
  TextViewTest() : s(/*styled=*/false), v(s.make<GtkTextView>(10, 10, 96, 92)) {
    v.has_focus = true;
    v.changed = [this] { ++changes; };
  }
  Lines lines() {
    Lines out;
    v.build_lines(out);
    return out;
  }
  void set(const std::string& text, int cursor) {
    v.set_text(text);
    v.cursor = cursor;
  }

  StyledSurface s;
  GtkTextView v;  // inner width 80: ten bytes; five rows
  int changes = 0;
};

TEST_F(TextViewTest, Defaults) {
  EXPECT_EQ(v.type_name, "GtkTextView");
  EXPECT_EQ(v.text.substr(0, 20), "The quick brown fox ");
  EXPECT_EQ(v.margin, 6);
  EXPECT_TRUE(v.wrap);
  EXPECT_TRUE(v.editable);
  EXPECT_EQ(v.visible_rows(), 5);
  v.y2 = v.y1 + 20;  // no room for a whole row: still one
  EXPECT_EQ(v.visible_rows(), 1);
}

TEST_F(TextViewTest, BuildLines) {
  struct Case {
    const char* text;
    bool wrap;
    int width;
    Lines lines;
  };
  const Case cases[] = {
      {"", true, 96, {{0, 0}}},
      {"abc\n", true, 96, {{0, 3}, {4, 0}}},
      {"a\n\nb", true, 96, {{0, 1}, {2, 0}, {3, 1}}},
      {"0123456789", true, 96, {{0, 10}}},  // exactly fits
      // Break after the last fitting space, which stays on the line.
      {"hello world again", true, 96, {{0, 6}, {6, 6}, {12, 5}}},
      // No space: break after the last byte that fits.
      {"abcdefghijklmnop", true, 96, {{0, 10}, {10, 6}}},
      // Consumed exactly: no empty piece after it.
      {"abcdefghijklmnopqrst", true, 96, {{0, 10}, {10, 10}}},
      {"abcdefghijklmnopqrst\nx", true, 96, {{0, 10}, {10, 10}, {21, 1}}},
      {"hello world again", false, 96, {{0, 17}}},
      // Inner width 10 or less: no wrapping.
      {"hello world again", true, 26, {{0, 17}}},
      // Inner width 11: one byte a line at least.
      {"abc", true, 27, {{0, 1}, {1, 1}, {2, 1}}},
      // Widths go by character: ten 2-byte characters fit, and a break
      // never splits one.
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", true, 96,
       {{0, 20}}},
      {"abcdefghi\xe2\x82\xac\xe2\x82\xac", true, 96, {{0, 12}, {12, 3}}},
      {"\xe2\x82\xac", true, 27, {{0, 3}}},
      // A tab reaches the stop of 8 columns: "\tab" is 10 columns.
      {"\tab", true, 96, {{0, 3}}},
      {"\tabc", true, 96, {{0, 3}, {3, 1}}},
      // Each visual line counts its stops from its own start.
      {"abcdefghij\tx", true, 96, {{0, 10}, {10, 2}}},
  };
  for (const Case& c : cases) {
    v.x2 = v.x1 + c.width;
    v.wrap = c.wrap;
    v.set_text(c.text);
    EXPECT_EQ(lines(), c.lines) << c.text << " width " << c.width;
  }
}

TEST_F(TextViewTest, SetTextResetsCursorAndViewAndIsCut) {
  v.max_length = 4;
  v.cursor = 3;
  v.top_line = 2;
  v.set_text("abcdefgh");
  EXPECT_EQ(v.text, "abcd");
  EXPECT_EQ(v.cursor, 0);
  EXPECT_EQ(v.top_line, 0);
  EXPECT_TRUE(v.has_focus);
  EXPECT_EQ(changes, 0);

  // A listing like the last is still shown from its top.
  v.cursor = 3;
  v.top_line = 2;
  v.set_text("abcd");
  EXPECT_EQ(v.cursor, 0);
  EXPECT_EQ(v.top_line, 0);
}

struct MoveCase {
  const char* what;
  const char* text;
  int cursor;
  KeySym key;
  int result;
};

TEST_F(TextViewTest, CursorMovement) {
  const char* three = "abcdefghij\nabc\nxyz";  // lines start at 0, 11, 15
  const MoveCase cases[] = {
      {"left", three, 5, XK_Left, 4},
      {"left at 0", three, 0, XK_Left, 0},
      {"right over a break", three, 10, XK_Right, 11},
      {"right at end", three, 18, XK_Right, 18},
      {"home", three, 13, XK_Home, 11},
      {"home on the first line", three, 4, XK_Home, 0},
      {"end", three, 12, XK_End, 14},
      {"end on the last line", three, 16, XK_End, 18},
      {"end before a final break", "abc\n", 1, XK_End, 3},
      {"down keeps the column", three, 2, XK_Down, 13},
      {"down onto a shorter line", three, 7, XK_Down, 14},
      {"down on the last line", three, 16, XK_Down, 16},
      {"up keeps the column", three, 17, XK_Up, 13},
      {"up onto a longer line", three, 14, XK_Up, 3},
      {"up on the first line", three, 7, XK_Up, 7},
      {"down onto an empty last line", "abc\n", 2, XK_Down, 4},
      {"up from an empty line", "abcdef\n\nx", 7, XK_Up, 0},
  };
  for (const MoveCase& c : cases) {
    set(c.text, c.cursor);
    EXPECT_TRUE(v.on_key(c.key, nullptr)) << c.what;
    EXPECT_EQ(v.cursor, c.result) << c.what;
  }
  EXPECT_EQ(changes, 0);
}

TEST_F(TextViewTest, PagingMovesTheViewOnly) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line\n";  // 31 visual lines
  set(text, 0);
  EXPECT_TRUE(v.on_key(XK_Page_Down, nullptr));
  EXPECT_EQ(v.top_line, 5);
  for (int i = 0; i < 10; ++i) v.on_key(XK_Page_Down, nullptr);
  EXPECT_EQ(v.top_line, 31 - 5);  // the last line on the bottom row
  EXPECT_EQ(v.cursor, 0);
  EXPECT_TRUE(v.on_key(XK_Page_Up, nullptr));
  EXPECT_EQ(v.top_line, 21);
  for (int i = 0; i < 10; ++i) v.on_key(XK_Page_Up, nullptr);
  EXPECT_EQ(v.top_line, 0);

  // Paging works on a read-only view; a short text does not move.
  v.editable = false;
  set("short", 0);
  EXPECT_TRUE(v.on_key(XK_Page_Down, nullptr));
  EXPECT_EQ(v.top_line, 0);
}

TEST_F(TextViewTest, MovingTheCursorScrollsItIntoView) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line\n";
  set(text, 0);
  for (int i = 0; i < 5; ++i) v.on_key(XK_Down, nullptr);
  EXPECT_EQ(v.top_line, 1);  // line 5 on the bottom row
  v.on_key(XK_Page_Down, nullptr);
  v.on_key(XK_Page_Down, nullptr);
  EXPECT_EQ(v.top_line, 11);
  v.on_key(XK_Right, nullptr);
  EXPECT_EQ(v.top_line, 5);  // back to the cursor's line, from above

  // A cursor at a wrap point belongs to the upper visual line.
  set("abcdefghijklmnopqrst", 10);  // visual lines (0, 10) and (10, 10)
  v.top_line = 1;
  v.ensure_cursor_visible();
  EXPECT_EQ(v.top_line, 0);
}

struct EditCase {
  const char* what;
  const char* text;
  int cursor;
  int max_length;
  KeySym key;
  const char* typed;
  bool taken;
  const char* result;
  int result_cursor;
  int changes;
};

// Up and Down keep the cursor's place on screen, so over tabs and
// multi-byte characters it lands on the character drawn below it.
TEST_F(TextViewTest, UpAndDownKeepTheScreenColumn) {
  struct Case {
    const char* text;
    int cursor;
    KeySym key;
    int result;
  };
  const Case cases[] = {
      {"\tx\n0123456789", 1, XK_Down, 11},   // after the tab: column 8
      {"0123456789\n\tx", 10, XK_Down, 13},  // column 10: after the x
      {"\xc3\xa9\xc3\xa9\xc3\xa9\nabc", 4, XK_Down, 9},
      {"abc\n\xc3\xa9\xc3\xa9\xc3\xa9", 6, XK_Up, 1},
  };
  for (const Case& c : cases) {
    set(c.text, c.cursor);
    v.x2 = v.x1 + 400;
    EXPECT_TRUE(v.on_key(c.key, nullptr)) << c.text;
    EXPECT_EQ(v.cursor, c.result) << c.text;
  }
}

// With the fixed font: the cursor drawn after a tab and after multi-byte
// characters stands where the glyphs drawn before it end.
TEST(TextViewDraw, CursorAgreesWithTheDrawnText) {
  StyledSurface s;
  auto v = s.make<GtkTextView>(10, 10, 300, 60);
  v.has_focus = true;
  const int col = XTextWidth(s.font(), " ", 1);
  const unsigned long cursor = s.rgb({20, 20, 20});
  const struct {
    const char* text;
    int columns;
  } cases[] = {{"\tx", 9}, {"ab\tc", 9}, {"\xc3\xa9\xe2\x82\xac", 2},
               {"a\xffz", 3}};
  for (const auto& c : cases) {
    v.set_text(c.text);
    v.cursor = static_cast<int>(v.text.size());
    s.surface.clear(255, 255, 255);
    v.draw();
    const int x = 10 + v.margin + c.columns * col;
    EXPECT_EQ(s.surface.pixel(x, 10 + v.margin + 3), cursor) << c.text;
    EXPECT_NE(s.surface.pixel(x + 1, 10 + v.margin + 3), cursor) << c.text;
  }
}

// Marks read back from the pixels: a whole-line mark fills its row in its
// style's background and draws the text in its foreground; a span over it
// fills only its characters, counted by glyph (after a tab and a 2-byte
// character).
TEST(TextViewDraw, MarksFillTheirRowsAndSpans) {
  StyledSurface s;
  std::string err;
  ASSERT_TRUE(s.manager.add_style_ex("line", {255, 226, 226}, {255, 226, 226},
                                     {200, 0, 0}, {200, 0, 0}, 0, 1,
                                     testing::kFixed13, err))
      << err;
  ASSERT_TRUE(s.manager.add_style_ex("span", {246, 166, 166}, {246, 166, 166},
                                     {20, 20, 20}, {20, 20, 20}, 0, 1,
                                     testing::kFixed13, err))
      << err;
  auto v = s.make<GtkTextView>(10, 10, 300, 80);
  v.set_text("plain\n\t\xc3\xa9xyz\nplain");
  v.marks = {{6, 13, "line", true}, {9, 11, "span", false}};
  v.draw();
  const int col = XTextWidth(s.font(), " ", 1);
  const int lh = s.font()->ascent + s.font()->descent + 4;
  const int row = 10 + v.margin + lh;  // top of the second row
  const int left = 10 + v.margin;
  const unsigned long line_bg = s.rgb({255, 226, 226});
  const unsigned long span_bg = s.rgb({246, 166, 166});
  // The span covers "xy", bytes 9..11: after the tab (columns 0 to 8) and
  // the 2-byte character (column 8), columns 9 and 10.
  EXPECT_EQ(s.surface.pixel(left + 2, row), line_bg);
  EXPECT_EQ(s.surface.pixel(300, row + lh / 2), line_bg);
  EXPECT_EQ(s.surface.pixel(left + 9 * col + 1, row + 1), span_bg);
  EXPECT_EQ(s.surface.pixel(left + 10 * col + 1, row + 1), span_bg);
  EXPECT_EQ(s.surface.pixel(left + 11 * col + 1, row + 1), line_bg);
  EXPECT_EQ(s.surface.pixel(left + 8 * col - 1, row + 1), line_bg);
  // The marked row's text is in the mark's foreground; the others are not.
  EXPECT_GT(s.surface.count(left, row, 200, lh, s.rgb({200, 0, 0})), 0);
  EXPECT_EQ(s.surface.count(left, 10 + v.margin, 200, lh, line_bg), 0);
  EXPECT_EQ(s.surface.count(left, 10 + v.margin, 200, lh, s.rgb({200, 0, 0})), 0);
}

// A selection over a span mark leaves both in sight: the span drawn inset
// inside the selection's band; the whole-line mark gives way to it.
TEST(TextViewDraw, SelectionAndSpanMarksBothShow) {
  StyledSurface s;
  std::string err;
  ASSERT_TRUE(s.manager.add_style_ex("line", {255, 226, 226}, {255, 226, 226},
                                     {20, 20, 20}, {20, 20, 20}, 0, 1,
                                     testing::kFixed13, err))
      << err;
  ASSERT_TRUE(s.manager.add_style_ex("span", {255, 222, 110}, {255, 222, 110},
                                     {20, 20, 20}, {20, 20, 20}, 0, 1,
                                     testing::kFixed13, err))
      << err;
  auto v = s.make<GtkTextView>(10, 10, 300, 80);
  v.set_text("        ");  // spaces: no glyph pixel in the way
  v.marks = {{0, 8, "line", true}, {2, 6, "span", false}};
  v.anchor = 4;  // selected: bytes 4..8, over the span's 4..6
  v.cursor = 8;
  v.draw();
  const int col = XTextWidth(s.font(), " ", 1);
  const int lh = s.font()->ascent + s.font()->descent + 4;
  const int top = 10 + v.margin;
  const int left = 10 + v.margin;
  const unsigned long line_bg = s.rgb({255, 226, 226});
  const unsigned long span_bg = s.rgb({255, 222, 110});
  const unsigned long sel_bg = s.rgb(v.selection_rgb);
  struct Probe {
    int column, dy;
    unsigned long want;
  };
  const Probe probes[] = {
      {0, 1, line_bg},          // unselected, unmarked by a span
      {2, 1, span_bg},          // the span outside the selection: full height
      {2, lh - 2, span_bg},
      {4, 1, sel_bg},           // the span inside it: the selection's band
      {4, lh - 2, sel_bg},
      {4, lh / 2, span_bg},     // and the span between
      {6, 1, sel_bg},           // selected past the span
      {6, lh / 2, sel_bg},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(s.surface.pixel(left + p.column * col, top + p.dy), p.want)
        << "column " << p.column << " row " << p.dy;
  }
}

// A tab origin after a prefix: "- \tx" draws its x eight columns after the
// prefix, as "- " and eight spaces would, and a click there lands after the
// tab.
TEST(TextViewDraw, TabStopsCountFromTheOrigin) {
  StyledSurface s;
  auto v = s.make<GtkTextView>(10, 10, 300, 40);
  v.set_text("-         x");  // "-", a space and eight more
  v.draw();
  const auto spaces = s.surface.pixels(10, 10, 300, 40);
  v.set_text("- \tx");
  v.marks = {{2, 2, "", false, true}};
  v.draw();
  EXPECT_EQ(s.surface.pixels(10, 10, 300, 40), spaces);
  const int col = XTextWidth(s.font(), " ", 1);
  EXPECT_TRUE(v.on_button_press(10 + v.margin + 10 * col, 10 + v.margin + 2, 1));
  EXPECT_EQ(v.cursor, 3);
  v.marks.clear();  // without it the stop counts from the row's start
  EXPECT_TRUE(v.on_button_press(10 + v.margin + 8 * col, 10 + v.margin + 2, 1));
  EXPECT_EQ(v.cursor, 3);
}

// Scrolling: the wheel moves three lines a notch without taking the focus
// or the cursor, the bar pages and drags, Ctrl+Home and Ctrl+End go to the
// ends; the bar's thumb is drawn where its geometry says.
TEST(TextViewScroll, WheelBarAndCtrlHomeEnd) {
  StyledSurface s(/*styled=*/false);  // rows of 16 pixels
  auto v = s.make<GtkTextView>(10, 10, 200, 92);  // five rows
  v.scroll_bar = true;
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\n";
  v.set_text(text);  // 41 lines: the last empty
  EXPECT_TRUE(v.on_button_press(50, 50, kWheelDown));
  EXPECT_EQ(v.top_line, 3);
  EXPECT_FALSE(v.has_focus);
  EXPECT_EQ(v.cursor, 0);
  for (int i = 0; i < 20; ++i) v.on_button_press(50, 50, kWheelDown);
  EXPECT_EQ(v.top_line, 36);  // the last line on the bottom row
  EXPECT_TRUE(v.on_button_press(50, 50, kWheelUp));
  EXPECT_EQ(v.top_line, 33);
  EXPECT_FALSE(v.on_button_press(300, 50, kWheelUp));  // not over the view

  // The bar: 12 pixels inside the right edge, from y1 + 2 to y2 - 2.
  v.top_line = 0;
  v.draw();
  EXPECT_EQ(v.bar.x2, 208);
  EXPECT_EQ(v.bar.x1, 196);
  int top, bottom;
  v.bar.thumb({41, 5, 0}, top, bottom);
  EXPECT_EQ(top, 12);
  EXPECT_EQ(s.surface.pixel(202, top + 1), s.rgb({150, 150, 150}));
  EXPECT_EQ(s.surface.pixel(202, bottom + 2), s.rgb({235, 235, 235}));
  EXPECT_TRUE(v.on_button_press(202, 95, 1));  // the track below: a page
  EXPECT_EQ(v.top_line, 5);
  EXPECT_FALSE(v.has_focus);
  v.top_line = 0;
  EXPECT_TRUE(v.on_button_press(202, 14, 1));  // the thumb: a drag
  EXPECT_TRUE(v.on_motion(202, 14 + 200));
  EXPECT_EQ(v.top_line, 36);
  EXPECT_TRUE(v.on_button_release(202, 214, 1));
  EXPECT_FALSE(v.on_motion(202, 14));

  v.has_focus = true;
  EXPECT_TRUE(v.on_key(XK_Home, nullptr, ControlMask));
  EXPECT_EQ(v.cursor, 0);
  EXPECT_EQ(v.top_line, 0);
  EXPECT_TRUE(v.on_key(XK_End, nullptr, ControlMask));
  EXPECT_EQ(v.cursor, static_cast<int>(v.text.size()));
  EXPECT_EQ(v.top_line, 36);
  EXPECT_TRUE(v.on_key(XK_Home, nullptr));  // without Control: the line
  EXPECT_EQ(v.cursor, static_cast<int>(v.text.size()));

  // A short text shows no bar.
  v.set_text("short");
  s.surface.clear(255, 255, 255);
  v.draw();
  EXPECT_EQ(s.surface.count(196, 12, 12, 78, s.rgb({150, 150, 150})), 0);
}

TEST_F(TextViewTest, Editing) {
  const EditCase cases[] = {
      {"type", "abc", 1, 0, 'x', "xy", true, "axybc", 3, 1},
      {"type skips control bytes", "abc", 3, 0, 'x', "d\001e", true, "abcde", 5,
       1},
      {"control key", "abc", 1, 0, 'a', "\x01", false, "abc", 1, 0},
      {"no text", "abc", 1, 0, XK_F2, nullptr, false, "abc", 1, 0},
      {"type up to max_length", "abc", 3, 5, 'x', "xyz", true, "abcxy", 5, 1},
      {"return", "abc", 1, 0, XK_Return, "\r", true, "a\nbc", 2, 1},
      {"keypad enter", "abc", 3, 0, XK_KP_Enter, "\r", true, "abc\n", 4, 1},
      {"return when full", "0123456789", 4, 10, XK_Return, "\r", true,
       "0123456789", 4, 0},
      {"tab", "abc", 0, 0, XK_Tab, "\t", true, "\tabc", 1, 1},
      {"tab when full", "abc", 0, 3, XK_Tab, "\t", true, "abc", 0, 0},
      {"backspace", "abc", 2, 0, XK_BackSpace, nullptr, true, "ac", 1, 1},
      {"backspace joins lines", "ab\ncd", 3, 0, XK_BackSpace, nullptr, true,
       "abcd", 2, 1},
      {"backspace at 0", "abc", 0, 0, XK_BackSpace, nullptr, true, "abc", 0, 0},
      {"delete", "abc", 0, 0, XK_Delete, nullptr, true, "bc", 0, 1},
      {"delete at end", "abc", 3, 0, XK_Delete, nullptr, true, "abc", 3, 0},
      {"backspace past the end", "abc", 7, 0, XK_BackSpace, nullptr, true, "ab",
       2, 1},
      {"type UTF-8", "ab", 1, 0, 0xE9, "\xc3\xa9", true, "a\xc3\xa9" "b", 3, 1},
      {"type up to max_length, whole characters", "abc", 3, 5, 0xE9,
       "\xc3\xa9\xc3\xa9", true, "abc\xc3\xa9", 5, 1},
      {"backspace 3 bytes", "a\xe2\x82\xac", 4, 0, XK_BackSpace, nullptr, true,
       "a", 1, 1},
      {"delete an invalid byte", "\xffz", 0, 0, XK_Delete, nullptr, true, "z", 0,
       1},
      {"left over 2 bytes", "a\xc3\xa9", 3, 0, XK_Left, nullptr, true,
       "a\xc3\xa9", 1, 0},
      {"right over 3 bytes", "\xe2\x82\xac", 0, 0, XK_Right, nullptr, true,
       "\xe2\x82\xac", 3, 0},
  };
  for (const EditCase& c : cases) {
    v.max_length = 0;
    v.set_text(c.text);
    v.cursor = c.cursor;
    v.max_length = c.max_length;
    changes = 0;
    EXPECT_EQ(v.on_key(c.key, c.typed), c.taken) << c.what;
    EXPECT_EQ(v.text, c.result) << c.what;
    EXPECT_EQ(v.cursor, c.result_cursor) << c.what;
    EXPECT_EQ(changes, c.changes) << c.what;
  }
}

TEST_F(TextViewTest, RefusedKeys) {
  set("abc", 1);
  // Each refusal on its own: Tab without accept_tab, Return without
  // accept_newline.
  v.accept_tab = false;
  EXPECT_FALSE(v.on_key(XK_Tab, "\t"));
  v.accept_tab = true;
  v.accept_newline = false;
  EXPECT_FALSE(v.on_key(XK_Return, "\r"));
  v.accept_tab = false;
  v.editable = false;
  EXPECT_FALSE(v.on_key('x', "x"));
  EXPECT_FALSE(v.on_key(XK_BackSpace, nullptr));
  EXPECT_TRUE(v.on_key(XK_Right, nullptr));
  EXPECT_EQ(v.cursor, 2);
  v.has_focus = false;
  EXPECT_FALSE(v.on_key(XK_Right, nullptr));
  v.has_focus = true;
  v.sensitive = false;
  EXPECT_FALSE(v.on_key(XK_Right, nullptr));
  EXPECT_EQ(v.text, "abc");
  EXPECT_EQ(changes, 0);
}

TEST_F(TextViewTest, ClickPlacesTheCursor) {
  struct Case {
    const char* what;
    int top_line;
    int x, y;
    int cursor;
  };
  // Rows start at y = 16 + 16 * row; bytes at x = 16 + 8 * i.
  const char* text = "abcdefgh\nijkl\nmnop\nqrst";  // lines at 0, 9, 14, 19
  const Case cases[] = {
      {"first row", 0, 16, 16, 0},
      {"second row, between bytes", 0, 16 + 12, 32, 9 + 1},
      {"tie keeps the earlier", 0, 16 + 4, 20, 0},
      {"right of the line's end", 0, 105, 33, 9 + 4},
      {"left margin", 0, 10, 50, 14},
      {"top margin picks the first row shown", 2, 40, 11, 14 + 3},
      {"below the last line", 0, 30, 101, 19 + 2},
  };
  for (const Case& c : cases) {
    v.set_text(text);
    v.top_line = c.top_line;
    v.has_focus = false;
    v.cursor_on = false;
    EXPECT_TRUE(v.on_button_press(c.x, c.y, 1)) << c.what;
    EXPECT_EQ(v.cursor, c.cursor) << c.what;
    EXPECT_EQ(v.top_line, c.top_line) << c.what;
    EXPECT_TRUE(v.has_focus) << c.what;
    EXPECT_TRUE(v.cursor_on) << c.what;
  }
  EXPECT_FALSE(v.on_button_press(9, 20, 1));
  EXPECT_FALSE(v.on_button_press(20, 20, 3));
  v.visible = false;
  EXPECT_FALSE(v.on_button_press(20, 20, 1));
  EXPECT_EQ(changes, 0);
}

TEST_F(TextViewTest, AlignedLinesAreClickedWhereTheyAreShown) {
  v.set_text("ab");  // 16 wide in 84: free 68
  v.alignment = 1;
  ASSERT_TRUE(v.on_button_press(16 + 34, 20, 1));
  EXPECT_EQ(v.cursor, 0);
  ASSERT_TRUE(v.on_button_press(16 + 34 + 8, 20, 1));
  EXPECT_EQ(v.cursor, 1);
  ASSERT_TRUE(v.on_button_press(16 + 34 + 5, 20, 1));  // just past the middle
  EXPECT_EQ(v.cursor, 1);
  v.alignment = 2;  // right: x = x2 - 16 - 6 = 84
  ASSERT_TRUE(v.on_button_press(84 + 16, 20, 1));
  EXPECT_EQ(v.cursor, 2);
}

TEST_F(TextViewTest, CursorIsDrawnOnlyWhenShownOnScreen) {
  const unsigned long cursor = s.rgb({20, 20, 20});
  v.set_text("");
  v.draw();
  // At the left margin of the first row: x = 16, y from 17 towards 29 (the
  // focus outline leaves the GC 2 wide, and a wide line stops short of its
  // end point).
  EXPECT_NE(s.surface.pixel(16, 16), cursor);
  EXPECT_EQ(s.surface.pixel(16, 17), cursor);
  EXPECT_EQ(s.surface.pixel(16, 28), cursor);
  EXPECT_EQ(s.surface.pixel(16, 30), s.rgb({255, 255, 255}));

  // At a wrap point: the end of the upper row, not the start of the next.
  set("abcdefghijklmnopqrst", 10);
  s.surface.clear(255, 255, 255);
  v.draw();
  EXPECT_EQ(s.surface.pixel(16 + 80, 17), cursor);
  EXPECT_NE(s.surface.pixel(16, 17 + 16), cursor);

  std::string text;
  for (int i = 0; i < 30; ++i) text += "line\n";
  v.set_text(text);
  v.on_key(XK_Page_Down, nullptr);
  s.surface.clear(255, 255, 255);
  v.draw();
  EXPECT_EQ(s.surface.count(10, 10, 97, 93, cursor), 0);
  // One row above the view: nothing is drawn, not even above the widget.
  v.top_line = 1;
  s.surface.clear(255, 255, 255);
  v.draw();
  EXPECT_EQ(s.surface.count(0, 0, 400, 300, cursor), 0);
  v.top_line = 0;
  v.show_cursor = false;
  v.draw();
  EXPECT_EQ(s.surface.count(10, 10, 97, 93, cursor), 0);
}

TEST(GtkTextViewDraw, ShowsTheRowsThatFit) {
  StyledSurface s;
  const unsigned long fg = s.rgb(testing::kFg);
  XFontStruct* font = s.font();
  const int lh = font->ascent + font->descent + 4;
  auto v = s.make<GtkTextView>(10, 10, 200, 2 * lh + 12 + lh / 2);
  ASSERT_EQ(v.visible_rows(), 2);
  v.set_text("one\ntwo\nthree");
  v.draw();
  EXPECT_GT(s.surface.count(16, 16, 100, lh, fg), 0);
  EXPECT_GT(s.surface.count(16, 16 + lh, 100, lh, fg), 0);
  EXPECT_EQ(s.surface.count(16, 16 + 2 * lh, 100, lh, fg), 0);
  // Scrolled by one line, "three" is shown in the second row.
  v.top_line = 1;
  s.surface.clear(255, 255, 255);
  v.draw();
  const auto second = s.surface.pixels(16, 16 + lh, 100, lh);
  v.top_line = 0;
  v.set_text("three");
  s.surface.clear(255, 255, 255);
  v.draw();
  EXPECT_EQ(s.surface.pixels(16, 16, 100, lh), second);

  v.sensitive = false;
  v.draw();
  EXPECT_EQ(s.surface.count(10, 10, 201, 200, fg), 0);
  EXPECT_EQ(s.surface.pixel(100, 20), s.rgb({235, 235, 235}));
}

}  // namespace
}  // namespace torvane
