// The list rows and the preview views of the current groups.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/row_text.h"
#include "app/text_marks.h"
#include "app/window.h"
#include "engine/match/compile.h"
#include "toolkit/widget.h"

namespace torvane {
namespace {

constexpr std::size_t kListingCap = 200000;
// The matches of a listing are marked for at most this long; the lines
// after that stay unmarked, so that a pattern that is slow to match never
// holds the window.
constexpr auto kMarkBudget = std::chrono::milliseconds(10);
constexpr const char* kTruncated = "\n... [preview truncated]\n";

// The sum of `count` over the items, or over the selected ones only.
long long count_of(const FileGroup& g, bool selected_only) {
  // With selected_only it looks at the items' own flags and not at g.selected; callers that care
  // about the group test that themselves.
  long long n = 0;
  for (const MatchItem& it : g.items)
    if (!selected_only || it.selected) n += it.count;
  return n;
}

void cap_listing(std::string& listing) {
  if (listing.size() <= kListingCap) return;
  listing.resize(kListingCap);
  listing += kTruncated;
}

}  // namespace

void TorvaneWindow::rebuild_rows() {
  rows.clear();
  for (int i = 0; i < static_cast<int>(groups.size()); ++i) {
    rows.push_back({0, i, -1});
    if (!groups[i].expanded) continue;
    for (int j = 0; j < static_cast<int>(groups[i].items.size()); ++j)
      rows.push_back({1, i, j});
  }
  const Rect& list = layout.list;
  int vis = 0;
  if (has_list(tab))
    vis = list.h >= 2 * kRowHeight ? std::min(kListRows, list.h / kRowHeight)
                                   : 1;
  const int count = static_cast<int>(rows.size());
  scroll = std::max(0, std::min(scroll, std::max(0, count - vis)));
  list_bar.visible = has_list(tab) && vis > 0;
  set_rect(list_bar, list.x + list.w - 2 - kScrollBarWidth, list.y + 2,
           list.x + list.w - 2, list.y + list.h - 2);
  list_bar.range = {count, vis, scroll};

  const int lx = list.x;
  const int lw = list.w - kScrollBarWidth;  // the bar's width kept free
  for (int i = 0; i < kListRows; ++i) {
    RowWidgets& r = row_widgets[i];
    const bool shown = has_list(tab) && i < vis && scroll + i < count;
    r.expand_button.visible = r.select_check.visible = r.row_label.visible =
        shown;
    if (!shown) continue;
    const RowMap& m = rows[scroll + i];
    const FileGroup& g = groups[m.group_index];
    const int y = list.y + kRowHeight * i + 4;
    if (m.kind == 0) {
      set_rect(r.expand_button, lx + 6, y, lx + 32, y + 22);
      set_text(r.expand_button, g.expanded ? "v" : ">");
      set_rect(r.select_check, lx + 34, y, lx + 60, y + 22);
      r.select_check.set_active(g.selected);
      set_rect(r.row_label, lx + 62, y, lx + lw - 6, y + 22);
      const std::string name = group_row_name(g);
      set_text(r.row_label,
               trunc_px(name + "  (" + std::to_string(g.items.size()) +
                            " lines, " + std::to_string(count_of(g, true)) +
                            " selected)  " + g.path,
                        lw - 68));
    } else {
      const MatchItem& it = g.items[m.item_index];
      r.expand_button.visible = false;
      set_rect(r.select_check, lx + 36, y, lx + 62, y + 22);
      r.select_check.set_active(it.selected && g.selected);
      set_rect(r.row_label, lx + 64, y, lx + lw - 6, y + 22);
      // The window of the line is as many characters as the row's font
      // fits inside the label's 2-pixel margins, so the new text after
      // "->" is never cut off.
      const int cell = std::max(text_width(resolve_style(r.row_label), "0"), 1);
      set_text(r.row_label,
               trunc_px(match_row_text(it.line, it.text, it.new_text,
                                       (lw - 74) / cell),
                        lw - 70));
    }
  }
  render_views();
}

void TorvaneWindow::render_views() {
  long long all = 0, selected = 0;
  int files_selected = 0;
  for (const FileGroup& g : groups) {
    all += count_of(g, false);
    if (g.selected) {
      selected += count_of(g, true);
      ++files_selected;
    }
  }
  const std::string n_groups = std::to_string(groups.size());
  // The report of an accept or undo comes first, while it stays.
  std::string header, listing = report.empty() ? "" : report + "\n";
  const std::size_t lead = listing.size();
  std::vector<TextMark> marks;
  preview_at.assign(groups.size(), {});
  for (std::size_t i = 0; i < groups.size(); ++i) {
    preview_at[i].assign(groups[i].items.size(), -1);
  }
  // A line of `listing` from its current end: `head`, then `body`, whose
  // tabs count from its own start; the whole line marked in `style`; then
  // the line feed. Returns where `body` starts.
  const auto add_line = [&](const std::string& head, const std::string& body,
                            const char* style) {
    const int at = static_cast<int>(listing.size());
    listing += head;
    listing += body;
    if (style != nullptr) {
      marks.push_back({at, static_cast<int>(listing.size()), style, true});
    }
    const int text_at = at + static_cast<int>(head.size());
    if (!head.empty() && body.find('\t') != std::string::npos) {
      marks.push_back({text_at, text_at, "", false, true});
    }
    listing += '\n';
    return text_at;
  };
  if (!has_replace_pane(tab)) {
    header = std::string(tab == Tab::kArchiveFind ? "Archive live results: " : "Live results: ") +
             std::to_string(all) + " hit(s) in " + n_groups + " file(s)";
    std::string err;
    std::optional<Regex> re;
    if (!redact) compile_find_or_error(find_entry.text, scan_opts(), re, err);
    if (re) re = re->bounded();
    const auto mark_until = std::chrono::steady_clock::now() + kMarkBudget;
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
      const FileGroup& g = groups[gi];
      add_line(g.path + "  (" + std::to_string(g.items.size()) +
                   " matching line(s))",
               "", nullptr);
      for (std::size_t ii = 0; ii < g.items.size(); ++ii) {
        const MatchItem& it = g.items[ii];
        preview_at[gi][ii] = static_cast<int>(listing.size());
        const std::string shown =
            redact ? std::string("[redacted secret line]") : it.text;
        const int at =
            add_line("  " + std::to_string(it.line) + ":  ", shown, nullptr);
        if (re && listing.size() <= kListingCap &&
            std::chrono::steady_clock::now() < mark_until)
          mark_matches(*re, shown, at, marks);
      }
      listing += "\n";
    }
    cap_listing(listing);
    if (listing.size() == lead)
      listing += "No hits. Keep typing - results are live.\n";
  } else {
    const bool selective = has_list(tab);
    header = std::string(selective ? "Preview selected: "
                                   : "Live diff preview: ") +
             std::to_string(selective ? selected : all) + " replacement(s), " +
             std::to_string(selective ? files_selected
                                      : static_cast<int>(groups.size())) +
             "/" + n_groups + " file(s) selected";
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
      const FileGroup& g = groups[gi];
      if (selective && !g.selected) continue;
      bool any = false;
      for (std::size_t ii = 0; ii < g.items.size(); ++ii) {
        const MatchItem& it = g.items[ii];
        if (selective && !it.selected) continue;
        any = true;
        preview_at[gi][ii] = static_cast<int>(listing.size());
        add_line("--- " + g.path + ":" + std::to_string(it.line), "",
                 "diff-header");
        const ChangedSpans c = changed_spans(it.text, it.new_text);
        const int del = add_line("- ", it.text, "diff-del");
        if (c.old_end > c.old_start) {
          marks.push_back({del + c.old_start, del + c.old_end, "diff-del-change", false});
        }
        const int add = add_line("+ ", it.new_text, "diff-add");
        if (c.new_end > c.new_start) {
          marks.push_back({add + c.new_start, add + c.new_end, "diff-add-change", false});
        }
      }
      if (any) listing += "\n";
    }
    if (listing.size() == lead)
      listing +=
          "No replacements previewed. Type Find/Replace (live), then ACCEPT.\n";
    cap_listing(listing);
  }
  set_text(preview_label, trunc_px(header, layout.preview_label.w));
  // A listing like the one shown (the list scrolled, say) keeps its place.
  const int top = preview_view.text == listing ? preview_view.top_line : 0;
  preview_view.set_text(listing);
  preview_view.top_line = top;
  // Marks past the cap would point beyond the text; the cut line keeps its
  // marks only up to the cut.
  const int size = static_cast<int>(preview_view.text.size());
  std::sort(marks.begin(), marks.end(), [](const TextMark& a, const TextMark& b) {
    return a.start < b.start || (a.start == b.start && a.whole_line && !b.whole_line);
  });
  for (TextMark& m : marks) {
    if (m.start >= static_cast<int>(std::min<std::size_t>(kListingCap, size))) break;
    m.end = std::min(m.end, static_cast<int>(kListingCap));
    preview_view.marks.push_back(m);
  }
  set_text(list_label,
           trunc_px("Files / matches: " + std::to_string(files_selected) + "/" +
                        n_groups + " files, " + std::to_string(selected) + "/" +
                        std::to_string(all) + " matches selected",
                    layout.list_label.w));
}

void TorvaneWindow::scroll_list(int direction) {
  // Only the upper end is limited here; rebuild_rows pulls a scroll past the last page back.
  scroll = direction < 0 ? std::max(0, scroll - 5) : scroll + 5;
  rebuild_rows();
}

void TorvaneWindow::show_row_change(int row) {
  const int idx = scroll + row;
  if (row < 0 || idx >= static_cast<int>(rows.size())) return;
  const RowMap& m = rows[idx];
  const std::vector<int>& at = preview_at[static_cast<std::size_t>(m.group_index)];
  int offset = -1;
  if (m.kind == 1) {
    offset = at[static_cast<std::size_t>(m.item_index)];
  } else {
    for (int a : at) {
      if (a >= 0) {
        offset = a;
        break;
      }
    }
  }
  if (offset >= 0 && offset < static_cast<int>(preview_view.text.size())) {
    preview_view.scroll_to_byte(offset);
  }
}

void TorvaneWindow::expand_row(int row) {
  const int idx = scroll + row;
  if (idx >= static_cast<int>(rows.size())) return;
  const RowMap& m = rows[idx];
  if (m.kind != 0) return;
  groups[m.group_index].expanded = !groups[m.group_index].expanded;
  rebuild_rows();
  show_row_change(row);
}

void TorvaneWindow::select_row(int row) {
  const int idx = scroll + row;
  if (idx >= static_cast<int>(rows.size())) return;
  const bool v = row_widgets[row].select_check.active;
  const RowMap m = rows[idx];
  FileGroup& g = groups[m.group_index];
  if (m.kind == 1) {
    g.items[m.item_index].selected = v;
    if (v) g.selected = true;
  } else {
    g.selected = v;
  }
  rebuild_rows();
  show_row_change(row);
}

}  // namespace torvane
