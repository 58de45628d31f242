// Applying the layout: rectangles, visibility and every text that depends
// on the tab or the window width; and the tab switch.
#include <algorithm>
#include <string>

#include "app/window.h"
#include "toolkit/widget.h"

namespace torvane {
namespace {

// A label, button or check button: a side below 1 pixel counts as 1.
template <typename W>
void place_min1(W& w, const Rect& r) {
  set_rect(w, r.x, r.y, r.x + std::max(r.w, 1), r.y + std::max(r.h, 1));
}

// An entry, combo box or text view: the rectangle as computed.
template <typename W>
void place_exact(W& w, const Rect& r) {
  set_rect(w, r.x, r.y, r.x + r.w, r.y + r.h);
}

// Both title tables are indexed by k, the tab number less one, and must keep the same order and
// length.
constexpr const char* kLongTitles[] = {"1 Find", "2 Find/Replace",
                                       "3 Files F/R", "4 Archive Find",
                                       "5 Archive F/R"};
constexpr const char* kShortTitles[] = {"1 Find", "2 F/R", "3 Files",
                                        "4 Arch Find", "5 Arch F/R"};

// Also in tab order. Each entry is two literals joined by the compiler, and the comma ends it; a
// lost comma would merge two entries and shift those after them.
constexpr const char* kDescriptions[] = {
    "Live find as you type (debounced, async, stale scans cancelled).  .* "
    "left of Find = regex.",
    "Split Find/Replace panes, live diff preview.  .* left of each field is "
    "independent.  ACCEPT executes with backup.",
    "Grouped files/matches: uncheck files or matches, preview selected, "
    "Accept Selected/All (backup + hash/mtime guard + Undo).",
    "Archive Find live: zip / tar(.gz/.bz2/.xz) / gz / bz2 / xz / morvy "
    "members. dravex GPU checkbox = GPU uncompress.",
    "Archive Find/Replace: grouped archive members, checkboxes, Accept "
    "Selected/All rebuilds archive + backup + verify (zip/tar/morvy).",
};

}  // namespace

// Needs width, height and tab set beforehand. The order matters: the layout is computed first,
// then rectangles and visibility follow from it, then the texts, some of which are cut to the new
// widths, and the list rows come last.
void TorvaneWindow::relayout() {
  layout = compute_layout(width, height, tab);
  const Layout& l = layout;
  // 900 is the first width with the long texts; 899 still gets the short ones.
  const bool wide = width > 899;

  place_min1(title_label, l.title);
  place_min1(gpu_check, l.gpu);
  place_min1(live_check, l.live);
  place_min1(cancel_button, l.cancel);
  place_min1(desc_label, l.desc);
  place_min1(path_label, l.path_label);
  place_exact(path_entry, l.path);
  place_min1(recursive_check, l.recursive);
  place_min1(hidden_check, l.hidden);
  place_min1(lang_label, l.lang_label);
  place_exact(lang_combo, l.lang);
  place_min1(construct_label, l.construct_label);
  place_exact(construct_combo, l.construct);
  place_min1(use_construct_button, l.use_construct);
  for (int k = 0; k < 5; ++k) place_min1(tab_buttons[k], l.tabs[k]);
  place_min1(find_pane_label, l.find_label);
  place_min1(find_rx_check, l.find_rx);
  place_exact(find_entry, l.find);
  place_min1(match_case_check, l.match_case);
  place_min1(whole_word_check, l.whole_word);
  place_min1(find_now_button, l.find_now);
  // On a tab without the pane these widgets keep the rectangles they had; the visibility loop
  // further down is what takes them off the window.
  if (has_replace_pane(tab)) {
    place_min1(repl_pane_label, l.repl_label);
    place_min1(repl_rx_check, l.repl_rx);
    place_exact(repl_entry, l.repl);
    place_min1(preview_now_button, l.preview_now);
    place_min1(accept_button, l.accept);
    // Being nested here, this relies on every tab with a list also having a Replace pane.
    if (has_list(tab)) place_min1(accept_selected_button, l.accept_sel);
  }
  for (int k = 0; k < 7; ++k) place_min1(tool_buttons[k], l.tools[k]);
  if (has_list(tab)) {
    place_min1(list_label, l.list_label);
    place_min1(up_button, l.up);
    place_min1(down_button, l.down);
  }
  place_min1(preview_label, l.preview_label);
  place_exact(preview_view, l.preview);
  place_min1(status_label, l.status);

  desc_label.visible = l.show_desc;
  // The flags are written on every call, true or false, so going from tab 3 to tab 1 hides again
  // what tab 3 had shown.
  for (bool* v : {&repl_pane_label.visible, &repl_rx_check.visible,
                  &repl_entry.visible, &preview_now_button.visible,
                  &accept_button.visible})
    *v = has_replace_pane(tab);
  for (bool* v : {&accept_selected_button.visible, &list_label.visible,
                  &up_button.visible, &down_button.visible})
    *v = has_list(tab);

  set_text(use_construct_button,
           wide ? "Use construct -> Find" : "Use construct");
  for (int k = 0; k < 5; ++k) {
    const std::string title = wide ? kLongTitles[k] : kShortTitles[k];
    // On tab 3 in a wide window k = 2 matches and the button reads "[ 3 Files F/R ]"; the other
    // four stay without brackets.
    set_text(tab_buttons[k], k + 1 == tab_number(tab) ? "[ " + title + " ]" : title);
  }
  set_text(title_label,
           wide ? "Torvane - find / find-replace / regex (file or directory)"
                : "Torvane");
  set_text(desc_label, trunc_px(kDescriptions[tab_number(tab) - 1], l.desc.w));
  set_text(find_pane_label, tab == Tab::kFind ? "Find pane - live results"
                            : tab == Tab::kArchiveFind ? "Archive Find pane - live"
                                       : "Find pane");
  set_text(repl_pane_label,
           tab == Tab::kFindReplace ? "Replace pane - live diff, ACCEPT executes"
           : tab == Tab::kArchiveReplace ? "Archive Replace pane - rebuild + backup + verify"
                      : "Replace pane - preview selected");
  set_text(accept_button, has_list(tab) ? "Accept All" : "ACCEPT");

  // Each entry re-clamps its cursor and scroll to its new width.
  for (GtkEntry* e : {&path_entry, &find_entry, &repl_entry}) {
    // The copy keeps the argument apart from the entry's own string. A side effect is that the
    // cursor goes to the end: with "abcdef" and the cursor at 2, it is at 6 afterwards.
    const std::string text = e->text;
    e->set_text(text);
  }
  rebuild_rows();
}

void TorvaneWindow::switch_tab(Tab n) {
  // Returning here leaves scroll, cursors and any running scan as they are.
  if (n == tab) return;
  tab = n;
  // Must come before relayout(), which rebuilds the rows from this offset.
  scroll = 0;
  relayout();
  // Taken after the tab has changed, so the stored signature matches the query on the new tab even
  // when Find is empty and no scan starts.
  debounce.last_sig = query_signature();
  if (!find_entry.text.empty()) start_scan();
}

}  // namespace torvane
