#include "app/layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace torvane {

void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

namespace {

// Every rectangle of one wide, tall window in tab 2, worked out by hand from
// the constants. Any slip in a constant or a formula shows up here.
TEST(ComputeLayout, WideTallFindReplace) {
  const Layout l = compute_layout(1280, 800, Tab{2});
  EXPECT_EQ(l.w, 1280);
  EXPECT_EQ(l.h, 800);
  EXPECT_EQ(l.tab, Tab::kFindReplace);
  EXPECT_TRUE(l.split_side);
  EXPECT_TRUE(l.show_desc);

  struct Case {
    const char* name;
    Rect got;
    Rect want;
  };
  const Case cases[] = {
      {"title", l.title, {20, 12, 850, 30}},
      {"gpu", l.gpu, {878, 12, 150, 30}},
      {"live", l.live, {1036, 12, 108, 30}},
      {"cancel", l.cancel, {1152, 12, 108, 30}},
      {"desc", l.desc, {20, 46, 1240, 22}},
      {"path_label", l.path_label, {20, 72, 48, 34}},
      {"path", l.path, {74, 72, 942, 34}},
      {"recursive", l.recursive, {1024, 72, 132, 34}},
      {"hidden", l.hidden, {1164, 72, 96, 34}},
      {"lang_label", l.lang_label, {20, 114, 78, 34}},
      {"lang", l.lang, {106, 114, 343, 34}},
      {"construct_label", l.construct_label, {457, 114, 92, 34}},
      {"construct", l.construct, {557, 114, 485, 34}},
      {"use_construct", l.use_construct, {1050, 114, 210, 34}},
      {"tabs[0]", l.tabs[0], {20, 156, 241, 36}},
      {"tabs[1]", l.tabs[1], {269, 156, 241, 36}},
      {"tabs[3]", l.tabs[3], {767, 156, 241, 36}},
      {"tabs[4]", l.tabs[4], {1016, 156, 244, 36}},
      {"find_pane", l.find_pane, {20, 200, 614, 112}},
      {"repl_pane", l.repl_pane, {646, 200, 614, 112}},
      {"find_label", l.find_label, {32, 204, 590, 18}},
      {"repl_label", l.repl_label, {658, 204, 590, 18}},
      {"find_rx", l.find_rx, {32, 238, 58, 30}},
      {"find", l.find, {96, 238, 526, 30}},
      {"match_case", l.match_case, {32, 274, 140, 30}},
      {"whole_word", l.whole_word, {180, 274, 140, 30}},
      {"find_now", l.find_now, {328, 274, 294, 30}},
      {"repl_rx", l.repl_rx, {658, 238, 58, 30}},
      {"repl", l.repl, {722, 238, 526, 30}},
      {"preview_now", l.preview_now, {658, 274, 224, 30}},
      {"accept_sel", l.accept_sel, {0, 0, 0, 0}},
      {"accept", l.accept, {890, 274, 358, 30}},
      {"tools[0]", l.tools[0], {20, 322, 170, 32}},
      {"tools[1]", l.tools[1], {198, 322, 170, 32}},
      {"tools[6]", l.tools[6], {1088, 322, 172, 32}},
      {"list_label", l.list_label, {0, 0, 0, 0}},
      {"list", l.list, {20, 362, 0, 0}},
      {"up", l.up, {0, 0, 0, 0}},
      {"down", l.down, {0, 0, 0, 0}},
      {"preview_label", l.preview_label, {20, 362, 1240, 22}},
      {"preview", l.preview, {20, 388, 1240, 366}},
      {"status", l.status, {20, 762, 1240, 26}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// A small window in a tab with a list: stacked panes, two accept buttons,
// list beside the preview.
TEST(ComputeLayout, SmallFilesTabStacked) {
  for (int tab : {3, 5}) {
    SCOPED_TRACE(tab);
    const Layout l = compute_layout(760, 560, Tab{tab});
    EXPECT_FALSE(l.split_side);
    EXPECT_FALSE(l.show_desc);
    EXPECT_EQ(l.find_pane, (Rect{14, 152, 732, 100}));
    EXPECT_EQ(l.repl_pane, (Rect{14, 262, 732, 100}));
    EXPECT_EQ(l.repl_rx, (Rect{26, 288, 58, 30}));
    EXPECT_EQ(l.repl, (Rect{90, 288, 644, 30}));
    EXPECT_EQ(l.preview_now, (Rect{26, 324, 230, 30}));
    EXPECT_EQ(l.accept_sel, (Rect{264, 324, 230, 30}));
    EXPECT_EQ(l.accept, (Rect{502, 324, 232, 30}));
    EXPECT_EQ(l.tools[0].y, 372);
    EXPECT_EQ(l.list, (Rect{14, 434, 307, 82}));
    EXPECT_EQ(l.preview, (Rect{333, 434, 413, 82}));
    EXPECT_EQ(l.status, (Rect{14, 524, 732, 24}));
  }
}

TEST(ComputeLayout, SplitSideNeedsReplaceTabAndWidth800) {
  struct Case {
    int w, h, tab;
    bool split;
  };
  const Case cases[] = {
      {1280, 800, 2, true},  {760, 560, 2, false}, {799, 800, 2, false},
      {800, 800, 2, true},   {800, 600, 3, true},  {800, 600, 5, true},
      {1280, 800, 1, false}, {1280, 800, 4, false}, {1280, 800, 0, false},
      {1280, 800, 6, false},
  };
  for (const Case& c : cases) {
    const Layout l = compute_layout(c.w, c.h, Tab{c.tab});
    EXPECT_EQ(l.split_side, c.split) << c.w << "x" << c.h << " tab " << c.tab;
  }
}

// Tabs without a Replace pane leave it, its widgets and the list empty.
TEST(ComputeLayout, FindOnlyTabsHaveNoReplacePane) {
  for (int w : {640, 1280, 1920}) {
    for (int tab : {1, 4}) {
      SCOPED_TRACE(testing::Message() << w << " tab " << tab);
      const Layout l = compute_layout(w, 800, Tab{tab});
      const int m = w < 900 ? 14 : 20;
      EXPECT_FALSE(l.split_side);
      EXPECT_EQ(l.repl_pane, (Rect{m, l.find_pane.y, 0, 0}));
      EXPECT_EQ(l.find_pane.w, w - 2 * m);
      for (const Rect& r : {l.repl_label, l.repl_rx, l.repl, l.preview_now,
                            l.accept_sel, l.accept, l.list_label, l.up,
                            l.down}) {
        EXPECT_EQ(r, Rect{});
      }
      // The tool row follows one pane.
      EXPECT_EQ(l.tools[0].y, l.find_pane.y + 122);
    }
  }
}

// In a stacked layout the Replace pane sits 10 pixels under the Find pane
// and the tool row moves down by a second pane.
TEST(ComputeLayout, StackedPanes) {
  const Layout l = compute_layout(799, 800, Tab{2});
  EXPECT_EQ(l.find_pane, (Rect{14, 200, 771, 112}));
  EXPECT_EQ(l.repl_pane, (Rect{14, 322, 771, 112}));
  EXPECT_EQ(l.tools[0].y, 444);
}

TEST(ComputeLayout, MarginsSwitchAtWidth900) {
  struct Case {
    int w;
    int m;
    int cw;
    int use_construct_w;
  };
  const Case cases[] = {{899, 14, 871, 150}, {900, 20, 860, 210}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    const Layout l = compute_layout(c.w, 800, Tab{1});
    EXPECT_EQ(l.title.x, c.m);
    EXPECT_EQ(l.status, (Rect{c.m, 762, c.cw, 26}));
    EXPECT_EQ(l.preview.x + l.preview.w, c.w - c.m);
    EXPECT_EQ(l.use_construct.w, c.use_construct_w);
    EXPECT_EQ(l.use_construct.x + l.use_construct.w, c.w - c.m);
  }
}

TEST(ComputeLayout, RowsDependOnHeight) {
  struct Case {
    int h;
    bool show_desc;
    Rect desc;
    int y2;        // path row
    int rh;        // control height of rows 2 and 3
    Rect title;
    int tab_y, tab_h;
    Rect status;
  };
  const Case cases[] = {
      {649, false, {20, 42, 1240, 0}, 42, 30, {20, 10, 850, 28}, 114, 32,
       {20, 613, 1240, 24}},
      {650, true, {20, 42, 1240, 22}, 68, 30, {20, 10, 850, 28}, 140, 32,
       {20, 614, 1240, 24}},
      {699, true, {20, 42, 1240, 22}, 68, 30, {20, 10, 850, 28}, 140, 32,
       {20, 663, 1240, 24}},
      {700, true, {20, 46, 1240, 22}, 72, 34, {20, 12, 850, 30}, 156, 36,
       {20, 662, 1240, 26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    const Layout l = compute_layout(1280, c.h, Tab{1});
    EXPECT_EQ(l.show_desc, c.show_desc);
    EXPECT_EQ(l.desc, c.desc);
    EXPECT_EQ(l.path, (Rect{74, c.y2, 942, c.rh}));
    EXPECT_EQ(l.lang.y, c.y2 + (c.h >= 700 ? 42 : 36));
    EXPECT_EQ(l.lang.h, c.rh);
    EXPECT_EQ(l.title, c.title);
    EXPECT_EQ(l.tabs[2].y, c.tab_y);
    EXPECT_EQ(l.tabs[2].h, c.tab_h);
    EXPECT_EQ(l.status, c.status);
  }
}

TEST(ComputeLayout, ListBesideOrAbovePreviewAtWidth700) {
  struct Case {
    int w;
    Rect list_label, list, up, down, preview_label, preview;
  };
  const Case cases[] = {
      // Above: the list takes 38 % of the remaining height.
      {699,
       {14, 484, 595, 22},
       {14, 510, 671, 76},
       {613, 484, 34, 22},
       {651, 484, 34, 22},
       {14, 590, 671, 22},
       {14, 616, 671, 138}},
      // Beside: the list takes 42 % of the content width.
      {700,
       {14, 484, 206, 22},
       {14, 510, 282, 244},
       {224, 484, 34, 22},
       {262, 484, 34, 22},
       {308, 484, 378, 22},
       {308, 510, 378, 244}},
  };
  for (const Case& c : cases) {
    for (int tab : {3, 5}) {
      SCOPED_TRACE(testing::Message() << c.w << " tab " << tab);
      const Layout l = compute_layout(c.w, 800, Tab{tab});
      EXPECT_EQ(l.list_label, c.list_label);
      EXPECT_EQ(l.list, c.list);
      EXPECT_EQ(l.up, c.up);
      EXPECT_EQ(l.down, c.down);
      EXPECT_EQ(l.preview_label, c.preview_label);
      EXPECT_EQ(l.preview, c.preview);
    }
  }
}

// The two check buttons under Find are 104 pixels up to a pane width of
// 314, a third of the pane up to 419, then 140; the Find-now button takes
// what is left.
TEST(ComputeLayout, CheckButtonWidthsFollowFindPaneWidth) {
  struct Case {
    int fw;
    int j;
  };
  const Case cases[] = {{314, 104}, {315, 105}, {419, 139}, {420, 140}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fw);
    // A narrow window in tab 1: the Find pane is the content width.
    const Layout l = compute_layout(c.fw + 28, 800, Tab{1});
    ASSERT_EQ(l.find_pane.w, c.fw);
    EXPECT_EQ(l.match_case, (Rect{26, 274, c.j, 30}));
    EXPECT_EQ(l.whole_word, (Rect{34 + c.j, 274, c.j, 30}));
    EXPECT_EQ(l.find_now, (Rect{42 + 2 * c.j, 274, c.fw - 2 * c.j - 40, 30}));
    EXPECT_EQ(l.find_now.x + l.find_now.w, 14 + c.fw - 12);
  }
}

// The Replace pane's buttons: two in tab 2 (Preview takes 38 % of the
// inner width), three of equal width in tabs 3 and 5.
TEST(ComputeLayout, ReplacePaneButtons) {
  const Layout two = compute_layout(1920, 1200, Tab{2});
  // repl_pane (966, 200, 934, 112): P = 910 * 38 / 100 = 345.
  EXPECT_EQ(two.repl_pane, (Rect{966, 200, 934, 112}));
  EXPECT_EQ(two.preview_now, (Rect{978, 274, 345, 30}));
  EXPECT_EQ(two.accept_sel, Rect{});
  EXPECT_EQ(two.accept, (Rect{1331, 274, 557, 30}));

  const Layout three = compute_layout(1920, 1200, Tab{3});
  // P = (934 - 40) / 3 = 298.
  EXPECT_EQ(three.preview_now, (Rect{978, 274, 298, 30}));
  EXPECT_EQ(three.accept_sel, (Rect{1284, 274, 298, 30}));
  EXPECT_EQ(three.accept, (Rect{1590, 274, 298, 30}));
  // Both rows end 12 pixels inside the pane.
  EXPECT_EQ(two.accept.x + two.accept.w, 1888);
  EXPECT_EQ(three.accept.x + three.accept.w, 1888);
}

// Sizes the window can really have: every main widget inside the window,
// the right-hand ends flush with the margin.
TEST(ComputeLayout, CommonSizesFitTheWindow) {
  const int sizes[][2] = {{760, 560},   {820, 620},   {1280, 800},
                          {1680, 1050}, {1920, 1200}, {1024, 768}};
  for (const auto& s : sizes) {
    const int W = s[0], H = s[1];
    const int m = W < 900 ? 14 : 20;
    for (int tab = 1; tab <= 5; ++tab) {
      SCOPED_TRACE(testing::Message() << W << "x" << H << " tab " << tab);
      const Layout l = compute_layout(W, H, Tab{tab});
      for (const Rect& r : {l.find, l.path, l.preview, l.status, l.cancel,
                            l.hidden, l.use_construct, l.tabs[4], l.tools[6]}) {
        EXPECT_GE(r.x, m);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.w, W - m);
        EXPECT_LE(r.y + r.h, H);
      }
      EXPECT_EQ(l.tabs[4].x + l.tabs[4].w, W - m);
      EXPECT_EQ(l.tools[6].x + l.tools[6].w, W - m);
      EXPECT_LE(l.preview.y + l.preview.h, l.status.y);
      EXPECT_GE(l.preview.h, 60);
    }
  }
}

// Tiny windows give negative sizes, passed on as computed; extreme ints
// neither overflow nor wrap but end at the limits of int.
TEST(ComputeLayout, TinyAndExtremeSizes) {
  const Layout tiny = compute_layout(100, 100, Tab{3});
  EXPECT_EQ(tiny.title.w, 72 - 390);
  EXPECT_LT(tiny.preview.h, 0);

  const Layout big = compute_layout(INT_MAX, INT_MAX, Tab{3});
  EXPECT_EQ(big.status.w, INT_MAX - 40);
  EXPECT_EQ(big.status.y, INT_MAX - 38);
  // cw * 42 overflows 32 bits; the result does not.
  EXPECT_EQ(big.list.w, 901943114);
  EXPECT_EQ(big.preview.x + big.preview.w, INT_MAX - 20);

  const Layout small = compute_layout(INT_MIN, INT_MIN, Tab{INT_MIN});
  EXPECT_EQ(small.status.w, INT_MIN);
  EXPECT_EQ(small.status.y, INT_MIN);
  EXPECT_EQ(tab_number(small.tab), INT_MIN);
  EXPECT_FALSE(small.split_side);

  // The buttons inside a pane follow the pane's true width, not the clamped
  // one: cw = INT_MIN - 28, P = (cw - 40) / 3.
  const Layout stacked = compute_layout(INT_MIN, 800, Tab{3});
  EXPECT_EQ(stacked.repl_pane.w, INT_MIN);
  EXPECT_EQ(stacked.preview_now.w, -715827905);
  EXPECT_EQ(stacked.accept_sel.x, 14 + 20 - 715827905);
}

TEST(TruncPx, CutsToSevenPixelsPerByte) {
  struct Case {
    const char* text;
    int px;
    const char* want;
  };
  const Case cases[] = {
      {"0123456789", 49, "0123..."},  // 7 bytes fit: 4 kept and "..."
      {"0123456789", 69, "012345..."},
      {"0123456789", 70, "0123456789"},
      {"0123456789", 1000, "0123456789"},
      {"0123456", 49, "0123456"},  // exactly fits
      {"0123456789", 21, "012..."},  // 3 bytes fit: all 3 kept
      {"0123456789", 15, "01..."},
      {"0123456789", 14, "01..."},
      {"0123456789", 0, "01..."},
      {"0123456789", -5, "01..."},
      {"ab", 0, "ab"},
      {"ab", 14, "ab"},
      {"abc", 14, "ab..."},
      {"", 0, ""},
      {"", 49, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trunc_px(c.text, c.px), c.want) << c.text << " @ " << c.px;
  }
}

TEST(TruncPx, CountsCharactersAndNeverCutsOne) {
  const struct {
    std::string text;
    int px;
    std::string want;
  } cases[] = {
      // "\xc3\xa9" is two bytes, one character: eight of them fit 56 pixels.
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 28, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 28, "\xc3\xa9..."},
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 14, "\xe6\x97\xa5\xe6\x9c\xac..."},
      {"\xe6\x97\xa5\xe6\x9c\xac", 0, "\xe6\x97\xa5\xe6\x9c\xac"},
      // An invalid byte counts as the one glyph it is drawn as.
      {"a\xff\xfe" "bcdefgh", 42, "a\xff\xfe..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trunc_px(c.text, c.px), c.want) << c.text << " @ " << c.px;
  }
}

}  // namespace
}  // namespace torvane
