// The list rows, the preview views and the tool buttons of the window
// object, on groups made by hand and on small fixture trees.
// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/presets.h"
#include "app/row_text.h"
#include "app/text_marks.h"
#include "app/testutil.h"
#include "app/window.h"
#include "engine/match/compile.h"
#include "engine/match/constructs.h"
#include "sys/test_support.h"

namespace fs = std::filesystem;

namespace torvane {
namespace {

using testing::click;
using testing::collect;
using testing::configure_event;
using testing::TestWindow;

MatchItem item(int line, const std::string& text, const std::string& new_text,
               int count = 1) {
  MatchItem it;
  it.line = line;
  it.text = text;
  it.new_text = new_text;
  it.count = count;
  return it;
}

FileGroup group(const std::string& path, std::vector<MatchItem> items) {
  FileGroup g;
  g.path = path;
  g.items = std::move(items);
  return g;
}

// Two files: a.txt with two lines (the second with three matches), b.txt
// with one.
std::vector<FileGroup> two_files() {
  return {group("/t/a.txt", {item(1, "foo", "bar"),
                             item(4, "foo foo foo", "bar bar bar", 3)}),
          group("/t/b.txt", {item(2, "x foo", "x bar")})};
}

StartOptions in_tab(int tab, int w = 1280, int h = 800) {
  StartOptions s;
  s.tab = Tab{tab};
  s.win_w = w;
  s.win_h = h;
  s.root = "/nonexistent-views-root";
  return s;
}

TEST(Views, EmptyResultsInEveryTab) {
  struct Case {
    int tab;
    const char* header;
    const char* listing;
  };
  const Case cases[] = {
      {1, "Live results: 0 hit(s) in 0 file(s)",
       "No hits. Keep typing - results are live.\n"},
      {4, "Archive live results: 0 hit(s) in 0 file(s)",
       "No hits. Keep typing - results are live.\n"},
      {2, "Live diff preview: 0 replacement(s), 0/0 file(s) selected",
       "No replacements previewed. Type Find/Replace (live), then ACCEPT.\n"},
      {3, "Preview selected: 0 replacement(s), 0/0 file(s) selected",
       "No replacements previewed. Type Find/Replace (live), then ACCEPT.\n"},
  };
  for (const Case& c : cases) {
    TestWindow tw(in_tab(c.tab));
    TorvaneWindow& w = tw.window();
    w.rebuild_rows();
    EXPECT_EQ(w.preview_label.text, c.header) << c.tab;
    EXPECT_EQ(w.preview_view.text, c.listing) << c.tab;
    // Cut to the label's width, which is 0 outside tabs 3 and 5.
    EXPECT_EQ(w.list_label.text,
              trunc_px("Files / matches: 0/0 files, 0/0 matches selected",
                       w.layout.list_label.w))
        << c.tab;
  }
}

TEST(Views, ListingsOfEachTab) {
  TestWindow tw(in_tab(1));
  TorvaneWindow& w = tw.window();
  w.groups = two_files();
  w.groups[1].selected = false;
  w.groups[0].items[0].selected = false;
  w.rebuild_rows();
  EXPECT_EQ(w.preview_label.text, "Live results: 5 hit(s) in 2 file(s)");
  EXPECT_EQ(w.preview_view.text,
            "/t/a.txt  (2 matching line(s))\n  1:  foo\n  4:  foo foo foo\n\n"
            "/t/b.txt  (1 matching line(s))\n  2:  x foo\n\n");
  // The list summary is kept in every tab, also while hidden.
  EXPECT_EQ(w.list_label.text,
            trunc_px("Files / matches: 1/2 files, 3/5 matches selected", 0));
  // Tab 2: every item, whatever the boxes.
  w.switch_tab(Tab{2});
  EXPECT_EQ(w.preview_label.text,
            "Live diff preview: 5 replacement(s), 2/2 file(s) selected");
  EXPECT_EQ(w.preview_view.text,
            "--- /t/a.txt:1\n- foo\n+ bar\n--- /t/a.txt:4\n- foo foo foo\n"
            "+ bar bar bar\n\n--- /t/b.txt:2\n- x foo\n+ x bar\n\n");
  // Tab 3: only checked files and items.
  w.switch_tab(Tab{3});
  EXPECT_EQ(w.preview_label.text,
            "Preview selected: 3 replacement(s), 1/2 file(s) selected");
  EXPECT_EQ(w.preview_view.text,
            "--- /t/a.txt:4\n- foo foo foo\n+ bar bar bar\n\n");
}

// The diff and the listing are marked: each "- " and "+ " line whole in
// its style, the changed span inside it, the header muted; and each match
// of the listing.
TEST(Views, DiffAndListingMarks) {
  TestWindow tw(in_tab(2));
  TorvaneWindow& w = tw.window();
  w.groups = {group("/t/a.txt", {item(1, "a foo b", "a bar b")})};
  w.rebuild_rows();
  ASSERT_EQ(w.preview_view.text, "--- /t/a.txt:1\n- a foo b\n+ a bar b\n\n");
  const auto shown = [&] {
    std::vector<std::string> out;
    for (const TextMark& m : w.preview_view.marks) {
      out.push_back(m.style + " " +
                    w.preview_view.text.substr(static_cast<std::size_t>(m.start),
                                               static_cast<std::size_t>(m.end - m.start)));
    }
    return out;
  };
  EXPECT_EQ(shown(), (std::vector<std::string>{
                         "diff-header --- /t/a.txt:1", "diff-del - a foo b",
                         "diff-del-change foo", "diff-add + a bar b",
                         "diff-add-change bar"}));
  w.switch_tab(Tab::kFind);
  w.find_entry.text = "o";
  w.groups = {group("/t/a.txt", {item(3, "foo", "foo")})};
  w.rebuild_rows();
  EXPECT_EQ(shown(), (std::vector<std::string>{"match o", "match o"}));
}

TEST(Views, MarkStylesAreReadable) {
  // Marked text stays readable selected too: the selection shows around a
  // span and replaces a whole-line mark's background.
  const Srgb selection = kTextSelectionRgb;
  for (const MarkStyle& m : kMarkStyles) {
    EXPECT_GE(contrast_ratio(m.fg, m.bg), 4.5) << m.name;
    EXPECT_GE(contrast_ratio(m.fg, selection), 4.5) << m.name << " selected";
  }
  EXPECT_NEAR(contrast_ratio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
  EXPECT_NEAR(contrast_ratio({20, 20, 20}, {20, 20, 20}), 1.0, 1e-9);
}

TEST(Views, ChangedSpans) {
  struct Case {
    const char* old_text;
    const char* new_text;
    ChangedSpans spans;
  };
  const Case cases[] = {
      {"a foo b", "a bar b", {2, 5, 2, 5}},
      {"foo", "foo", {3, 3, 3, 3}},
      {"x", "xyz", {1, 1, 1, 3}},
      {"aXa", "aa", {1, 2, 1, 1}},  // the common ends do not overlap
      // Never inside a character: \xc3\xa9 and \xc3\xa8 share a first byte.
      {"caf\xc3\xa9", "caf\xc3\xa8", {3, 5, 3, 5}},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa8t\xc3\xa9", {0, 2, 0, 2}},
  };
  for (const Case& c : cases) {
    const ChangedSpans s = changed_spans(c.old_text, c.new_text);
    EXPECT_EQ(s.old_start, c.spans.old_start) << c.old_text;
    EXPECT_EQ(s.old_end, c.spans.old_end) << c.old_text;
    EXPECT_EQ(s.new_start, c.spans.new_start) << c.old_text;
    EXPECT_EQ(s.new_end, c.spans.new_end) << c.old_text;
  }
}

TEST(Views, MatchRowShowsTheChangeOfALongLine) {
  const std::string pad(200, 'x');
  const struct {
    const char* what;
    std::string old_text, new_text;
    int chars;
    std::string want;
  } cases[] = {
      {"short: whole", "a foo b", "a bar b", 60, "7: a foo b   ->   a bar b"},
      // Each side gets (40 - 3 - 8) / 2 = 14 characters, the change a third
      // of the way in, an ellipsis at each cut.
      {"long: a window", pad + "foo" + pad, pad + "bar" + pad, 40,
       "7: \xe2\x80\xa6xxxfooxxxxxx\xe2\x80\xa6   ->   "
       "\xe2\x80\xa6xxxbarxxxxxx\xe2\x80\xa6"},
      {"change at the end", pad + "foo", pad + "bar", 40,
       "7: \xe2\x80\xa6xxxxxxxxxxfoo   ->   \xe2\x80\xa6xxxxxxxxxxbar"},
      {"tabs as spaces to stops of 8", "\tfoo", "\tbar", 60,
       "7:         foo   ->           bar"},
      {"UTF-8 counted by character", "caf\xc3\xa9 foo", "caf\xc3\xa9 bar", 60,
       "7: caf\xc3\xa9 foo   ->   caf\xc3\xa9 bar"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match_row_text(7, c.old_text, c.new_text, c.chars), c.want)
        << c.what;
  }
  FileGroup member = group("/t/a.zip!docs/readme.txt", {});
  member.archive = "/t/a.zip";
  member.member = "docs/readme.txt";
  EXPECT_EQ(group_row_name(member), "a.zip!docs/readme.txt");
  EXPECT_EQ(group_row_name(group("/t/b.txt", {})), "b.txt");
}

// A press on a row, or the focus on it, scrolls the preview to its change.
TEST(Views, ARowBringsItsChangeIntoThePreview) {
  TestWindow tw(in_tab(3));
  TorvaneWindow& w = tw.window();
  std::vector<MatchItem> items;
  for (int i = 1; i <= 60; ++i) items.push_back(item(i, "foo", "bar"));
  w.groups = {group("/t/a.txt", items)};
  w.rebuild_rows();
  ASSERT_EQ(w.preview_view.top_line, 0);
  // Row 8 is item 7 (row 0 is the file): its "--- " line is 7 * 3 on.
  const int row = 8;
  const RowWidgets& r = w.row_widgets[row];
  ASSERT_TRUE(r.row_label.visible);
  click(w, r.row_label.x1 + 5, r.row_label.y1 + 5);
  EXPECT_EQ(w.preview_view.top_line, 7 * 3);
  EXPECT_EQ(w.preview_view.text.substr(
                static_cast<std::size_t>(w.preview_at[0][7]), 16),
            "--- /t/a.txt:8\n-");
  // The focus on another row's check box does the same.
  w.row_widgets[row].select_check.has_focus = false;
  w.row_widgets[5].select_check.has_focus = true;
  w.after_events(0);
  EXPECT_EQ(w.preview_view.top_line, 4 * 3);
}

TEST(Views, RowsAndSelection) {
  TestWindow tw(in_tab(3));
  TorvaneWindow& w = tw.window();
  w.groups = two_files();
  w.rebuild_rows();
  ASSERT_EQ(w.rows.size(), 5u);  // a, its 2 matches, b, its match
  const RowWidgets& file_a = w.row_widgets[0];
  const Rect l = w.layout.list;
  EXPECT_EQ(file_a.expand_button.text, "v");
  EXPECT_EQ(file_a.expand_button.x1, l.x + 6);
  EXPECT_EQ(file_a.expand_button.y1, l.y + 4);
  EXPECT_EQ(file_a.select_check.x1, l.x + 34);
  // Three matches on one line: 3 selected, 1 line of the 2.
  EXPECT_EQ(file_a.row_label.text,
            trunc_px("a.txt  (2 lines, 4 selected)  /t/a.txt", l.w - 68));
  const RowWidgets& match = w.row_widgets[2];
  EXPECT_FALSE(match.expand_button.visible);
  EXPECT_EQ(match.select_check.x1, l.x + 36);
  EXPECT_EQ(match.select_check.y1, l.y + 2 * 24 + 4);
  EXPECT_EQ(match.row_label.text,
            trunc_px("4: foo foo foo   ->   bar bar bar", l.w - 70));
  EXPECT_FALSE(w.row_widgets[5].select_check.visible);

  // Unticking match 1 of a, then the file a: its matches show unticked
  // and it leaves the listing and the counts.
  click(w, w.row_widgets[1].select_check);
  EXPECT_FALSE(w.groups[0].items[0].selected);
  click(w, w.row_widgets[0].select_check);
  EXPECT_FALSE(w.groups[0].selected);
  EXPECT_FALSE(w.row_widgets[2].select_check.active);
  EXPECT_EQ(w.preview_view.text, "--- /t/b.txt:2\n- x foo\n+ x bar\n\n");
  EXPECT_EQ(w.list_label.text,
            "Files / matches: 1/2 files, 1/5 matches selected");
  // Ticking it again brings back the items' own selection.
  click(w, w.row_widgets[0].select_check);
  EXPECT_TRUE(w.row_widgets[2].select_check.active);
  EXPECT_FALSE(w.row_widgets[1].select_check.active);
  // Ticking a match of an unselected file selects the file with it.
  click(w, w.row_widgets[0].select_check);
  click(w, w.row_widgets[1].select_check);
  EXPECT_TRUE(w.groups[0].selected);
  EXPECT_TRUE(w.groups[0].items[0].selected);
  // Collapsing a hides its match rows.
  click(w, w.row_widgets[0].expand_button);
  EXPECT_EQ(w.rows.size(), 3u);
  EXPECT_EQ(w.row_widgets[0].expand_button.text, ">");
}

TEST(Views, VisibleRowsAndScrolling) {
  struct Case {
    int list_h;
    int groups;
    int vis;
    int after_down;  // scroll after one press of the down button
  };
  const Case cases[] = {
      {100, 3, 4, 0},      // fewer rows than fit
      {47, 3, 1, 2},       // one row only, scroll by 5 clamped to 2
      {1300, 60, 48, 5},   // at most the 48 row widgets
  };
  for (const Case& c : cases) {
    TestWindow tw(in_tab(5));
    TorvaneWindow& w = tw.window();
    w.layout.list.h = c.list_h;
    for (int i = 0; i < c.groups; ++i) {
      w.groups.push_back(group("/t/f" + std::to_string(i), {}));
      w.groups.back().expanded = false;
    }
    w.rebuild_rows();
    int shown = 0;
    for (const RowWidgets& r : w.row_widgets) shown += r.row_label.visible;
    EXPECT_EQ(shown, std::min(c.vis, c.groups)) << c.list_h;
    w.down_button.clicked();
    EXPECT_EQ(w.scroll, c.after_down) << c.list_h;
    // Scrolling to the end shows the last row in the last visible widget.
    w.scroll = 1000;
    w.rebuild_rows();
    EXPECT_EQ(w.scroll, std::max(0, c.groups - c.vis)) << c.list_h;
    const int last = std::min(c.vis, c.groups) - 1;
    EXPECT_NE(w.row_widgets[last].row_label.text.find(
                  "f" + std::to_string(c.groups - 1)),
              std::string::npos)
        << c.list_h;
    w.up_button.clicked();
    EXPECT_EQ(w.scroll, std::max(0, c.groups - c.vis - 5)) << c.list_h;
  }
}

TEST(Views, LongListingIsCut) {
  TestWindow tw(in_tab(2));
  TorvaneWindow& w = tw.window();
  // One item whose block is "--- p:1\n- " + text + "\n+ " + text + "\n\n".
  const std::string text(149990, 'x');
  w.groups = {group("p", {item(1, text, text)})};
  w.rebuild_rows();
  const std::string full = "--- p:1\n- " + text + "\n+ " + text + "\n\n";
  ASSERT_GT(full.size(), 200000u);
  EXPECT_EQ(w.preview_view.text,
            full.substr(0, 200000) + "\n... [preview truncated]\n");
}

TEST(Views, AResizeRenders) {
  TestWindow tw(in_tab(1));
  TorvaneWindow& w = tw.window();
  w.groups = two_files();
  ASSERT_EQ(w.preview_view.text.rfind("Type in Find", 0), 0u);
  w.route(configure_event(900, 700));
  EXPECT_EQ(w.preview_view.text.rfind("/t/a.txt  (2 matching", 0), 0u);
}

class Tree {
 public:
  Tree() {
    fs::create_directory(root());
    testing::write_bytes(root() / "notes.txt",
                         "TODO: one\nFIXME two\nXXX three\nHACK four\n"
                         "TODOS none\nmy_TODO none\n");
    testing::write_bytes(root() / "A.PY", "def f():\n    pass\n");
    testing::write_bytes(root() / "Makefile", "all:\n\techo no final lf");
    testing::write_bytes(root() / "bin.dat", std::string("a\0b\n", 4));
    testing::write_bytes(root() / "keys.txt",
                         "aws AKIAABCDEFGHIJKLMNOP\napi_key = \"s3cr3tvalue\"\n");
  }
  fs::path root() const { return tmp_ / "tree"; }

 private:
  testing::TempDir tmp_;
};

// The status explains its counts: a Path that is not there, an archive tab
// over a folder without archives, lines the matcher passed over.
TEST(Views, StatusExplainsTheCounts) {
  Tree t;
  testing::write_bytes(t.root() / "hard.txt", std::string(40, 'a') + "!\n");
  const struct {
    Tab tab;
    std::string path;
    const char* find;
    bool regex;
    std::string status;
  } cases[] = {
      {Tab::kFind, "/no/such/views-path", "foo", false,
       "no such file or directory"},
      {Tab::kArchiveFind, t.root().string(), "foo", false,
       "no archives under " + t.root().string()},
      {Tab::kFind, t.root().string(), "(a|a)+$", true,
       "live: 0 match(es) in 0 file(s), scanned 6/6 files  |  1 lines "
       "skipped: pattern too complex"},
  };
  for (const auto& c : cases) {
    StartOptions s = in_tab(tab_number(c.tab));
    s.root = c.path;
    TestWindow tw(s);
    TorvaneWindow& w = tw.window();
    w.find_rx_check.set_active(c.regex);
    w.find_entry.text = c.find;
    w.start_scan();
    collect(w);
    EXPECT_EQ(w.status_label.text, trunc_px(c.status, w.layout.status.w))
        << c.find;
  }
}

TEST(Controls, PresetsFuzzyAndConstructs) {
  Tree t;
  StartOptions s = in_tab(3);
  s.root = t.root().string();
  TestWindow tw(s);
  TorvaneWindow& w = tw.window();

  // Scan TODO from tab 3: tab 1, the four markers as whole words.
  click(w, w.tool_buttons[0]);
  EXPECT_EQ(w.tab, Tab::kFind);
  EXPECT_EQ(w.tab_buttons[0].text, "[ 1 Find ]");
  EXPECT_EQ(w.find_entry.text, kTodoPattern);
  collect(w);
  ASSERT_EQ(w.groups.size(), 1u);
  EXPECT_EQ(w.groups[0].items.size(), 4u);
  EXPECT_EQ(w.groups[0].items[3].text, "HACK four");

  // Scan secrets: the lines are masked, the counts are not.
  click(w, w.tool_buttons[1]);
  collect(w);
  EXPECT_TRUE(w.redact);
  ASSERT_EQ(w.groups.size(), 1u);
  EXPECT_EQ(w.preview_label.text, "Live results: 2 hit(s) in 1 file(s)");
  EXPECT_NE(w.preview_view.text.find("  1:  [redacted secret line]\n"
                                     "  2:  [redacted secret line]\n"),
            std::string::npos);
  EXPECT_EQ(w.preview_view.text.find("AKIA"), std::string::npos);
  // Find now clears it.
  click(w, w.find_now_button);
  collect(w);
  EXPECT_FALSE(w.redact);

  // Fuzzy: each byte escaped, ".*" between; Match case goes off after.
  struct Fuzzy {
    const char* find;
    const char* pattern;
  };
  for (const Fuzzy& f : {Fuzzy{"abc", "a.*b.*c"}, Fuzzy{"a.b", "a.*\\..*b"}}) {
    w.find_entry.set_text(f.find);
    w.match_case_check.set_active(true);
    click(w, w.tool_buttons[3]);
    EXPECT_EQ(w.find_entry.text, f.pattern);
    EXPECT_FALSE(w.match_case_check.active);
    EXPECT_NE(w.debounce.last_sig, w.query_signature());  // an edit
    collect(w);
  }
  w.find_entry.set_text("");
  click(w, w.tool_buttons[3]);
  collect(w);
  EXPECT_EQ(w.status_label.text, "type a Find pattern (live)");

  // "(any)" offers Python's constructs; using "function" scans at once.
  w.switch_tab(Tab{2});
  EXPECT_EQ(w.construct_combo.items.size(), constructs_for("Python").size());
  w.construct_combo.set_active_text("function");
  w.find_rx_check.set_active(false);
  click(w, w.use_construct_button);
  EXPECT_EQ(w.find_entry.text, constructs_for("Python").at("function"));
  EXPECT_TRUE(w.find_rx_check.active);
  EXPECT_TRUE(w.scanning);
  EXPECT_EQ(w.tab, Tab::kFindReplace);
  collect(w);
  // A name that is not a preset does nothing.
  w.construct_combo.text = "no such construct";
  const std::string before = w.find_entry.text;
  w.use_construct();
  EXPECT_EQ(w.find_entry.text, before);
  EXPECT_FALSE(w.scanning);
}

TEST(Controls, Statistics) {
  Tree t;
  StartOptions s = in_tab(3);
  s.root = t.root().string();
  TestWindow tw(s);
  TorvaneWindow& w = tw.window();
  w.groups = two_files();
  click(w, w.tool_buttons[4]);
  EXPECT_EQ(w.status_label.text, "statistics done");
  EXPECT_TRUE(w.groups.empty());
  // 5 files listed; bin.dat (binary) adds nothing. Lines: notes 6, A.PY 2,
  // Makefile 1 (no final line feed), keys 2.
  EXPECT_EQ(w.preview_view.text, "Statistics for " + t.root().string() +
                                     "\n\nfiles: 5\nlines: 11\n\n"
                                     "(other): 3\nPython: 1\n");
  // A resize puts the listing back.
  w.route(configure_event(1000, 700));
  EXPECT_EQ(w.preview_view.text,
            "No replacements previewed. Type Find/Replace (live), then "
            "ACCEPT.\n");
}

TEST(Controls, SecretsPatternOnSamplesAndNearMisses) {
  Opts opts;  // regex, case-sensitive, as the window starts
  const Regex rx = compile_find(kSecretsPattern, opts);
  const std::string token36(36, 'a');
  struct Case {
    std::string line;
    bool hit;
  };
  const Case cases[] = {
      {"key AKIAIOSFODNN7EXAMPLE here", true},
      {"AKIAIOSFODNN7EXAMP", false},  // too few characters
      {"AKIAIOSFODNN7EXAMPLEX", false},  // too many
      {"-----BEGIN PRIVATE KEY-----", true},
      {"-----BEGIN RSA PRIVATE KEY-----", true},
      {"-----BEGIN EC PRIVATE KEY-----", true},
      {"-----BEGIN OPENSSH PRIVATE KEY-----", true},
      {"-----BEGIN PUBLIC KEY-----", false},
      {"ghp_" + token36, true},
      {"gho_" + token36, true},
      {"ghu_" + token36, true},
      {"ghs_" + token36, true},
      {"ghr_" + token36, true},
      {"ghx_" + token36, false},
      {"ghp_short", false},
      {"api_key = \"abcdefgh1\"", true},
      {"API-KEY:'abcdefgh'", true},
      {"ApiKey='abcdefgh'", true},
      {"PASSWORD: 'hunter2hunter2'", true},
      {"Secret=\"12345678\"", true},
      {"token = 'abc'", false},  // value too short
      {"keyboard = 1", false},
      {"password = hunter2hunter2", false},  // no quotes
  };
  for (const Case& c : cases) {
    Match m;
    EXPECT_EQ(rx.search(c.line, 0, &m) == MatchStatus::kMatch, c.hit)
        << c.line;
  }
}

}  // namespace
}  // namespace torvane
