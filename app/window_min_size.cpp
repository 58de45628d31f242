// The torvane window's minimum size, from its layout function.
#include <vector>

#include "app/layout.h"
#include "app/window.h"
#include "toolkit/min_size.h"

namespace torvane {
namespace {

// The largest size searched from; any window at least this big fits.
constexpr int kSearchSide = 1600;
// A widget narrower or lower than this shows nothing of its text.
constexpr int kMinWidgetSide = 16;

Box box(const Rect& r) { return {r.x, r.y, r.x + r.w, r.y + r.h}; }

}  // namespace

bool torvane_layout_fits(int w, int h) {
  for (int n = 1; n <= 5; ++n) {
    const Tab tab = tab_numbered(n);
    const Layout l = compute_layout(w, h, tab);
    std::vector<Box> boxes;
    const auto add = [&](const Rect& r) {
      if (r.w != 0 || r.h != 0) boxes.push_back(box(r));
    };
    for (const Rect* r :
         {&l.title, &l.gpu, &l.live, &l.cancel, &l.path_label,
          &l.path, &l.recursive, &l.hidden, &l.lang_label, &l.lang,
          &l.construct_label, &l.construct, &l.use_construct, &l.find_label,
          &l.repl_label, &l.find_rx, &l.find, &l.match_case, &l.whole_word,
          &l.find_now, &l.repl_rx, &l.repl, &l.preview_now, &l.accept_sel,
          &l.accept, &l.list_label, &l.up, &l.down, &l.preview_label,
          &l.preview, &l.status}) {
      add(*r);
    }
    if (l.show_desc) add(l.desc);  // the row is hidden below its height
    for (const Rect& r : l.tabs) add(r);
    for (const Rect& r : l.tools) add(r);
    if (l.preview.h <= 0) return false;
    if (has_list(tab) && l.list.h < kRowHeight) return false;
    if (!boxes_fit(boxes, w, h, kMinWidgetSide)) return false;
  }
  return true;
}

WindowSize torvane_min_size() {
  return smallest_size(torvane_layout_fits, kSearchSide, kSearchSide);
}

}  // namespace torvane
