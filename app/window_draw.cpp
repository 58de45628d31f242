// Painting the whole window: the pane boxes, then every widget in a fixed
// order, the two combo boxes last so that an open list lies on top.
#include "app/window.h"
#include "draw/shapes.h"
#include "toolkit/paint.h"

namespace torvane {
namespace {

constexpr Srgb kFindPane{238, 244, 255};
constexpr Srgb kReplPane{255, 243, 230};
constexpr Srgb kListArea{248, 248, 248};
constexpr Srgb kPaneOutline{120, 120, 130};

}  // namespace

// XClearWindow first wipes the window to its background, so a pane or widget that the current tab
// no longer shows leaves no pixels behind.
void TorvaneWindow::redraw() {
  XClearWindow(display, window);
  // XDrawRectangle covers one pixel more than the width and height it is given, hence the minus 1:
  // a box at x 10 with w 100 fills columns 10 to 109, and an outline of 99 lands on columns 10 and
  // 109, inside the fill.
  auto box = [&](const Rect& r, Srgb fill) {
    // A pane of zero or negative width is skipped before any size reaches Xlib; the height is not
    // tested here.
    if (r.w <= 0) return;
    XSetForeground(display, gc, pixel_of(display, screen, fill));
    XFillRectangle(display, window, gc, r.x, r.y, xf::xsize(r.w),
                   xf::xsize(r.h));
    XSetForeground(display, gc, pixel_of(display, screen, kPaneOutline));
    XSetLineAttributes(display, gc, 1, LineSolid, CapButt, JoinMiter);
    XDrawRectangle(display, window, gc, r.x, r.y, xf::xsize(r.w - 1),
                   xf::xsize(r.h - 1));
  };
  const bool repl_tab = has_replace_pane(tab);
  const bool list_tab = has_list(tab);
  // The boxes come before the widgets, since a fill would cover whatever was drawn there earlier.
  box(layout.find_pane, kFindPane);
  if (repl_tab) box(layout.repl_pane, kReplPane);
  if (list_tab) box(layout.list, kListArea);

  title_label.draw();
  desc_label.draw();
  gpu_check.draw();
  live_check.draw();
  cancel_button.draw();
  path_label.draw();
  path_entry.draw();
  recursive_check.draw();
  hidden_check.draw();
  lang_label.draw();
  construct_label.draw();
  use_construct_button.draw();
  for (GtkButton& b : tab_buttons) b.draw();
  find_pane_label.draw();
  find_rx_check.draw();
  find_entry.draw();
  match_case_check.draw();
  whole_word_check.draw();
  find_now_button.draw();
  if (repl_tab) {
    repl_pane_label.draw();
    repl_rx_check.draw();
    repl_entry.draw();
    preview_now_button.draw();
    accept_button.draw();
    if (list_tab) accept_selected_button.draw();
  }
  for (GtkButton& b : tool_buttons) b.draw();
  if (list_tab) {
    list_label.draw();
    up_button.draw();
    down_button.draw();
    for (RowWidgets& r : row_widgets) {
      r.expand_button.draw();
      r.select_check.draw();
      r.row_label.draw();
    }
  }
  preview_label.draw();
  preview_view.draw();
  status_label.draw();
  lang_combo.draw();
  construct_combo.draw();
  // Xlib buffers requests, so the flush sends the finished picture without waiting for a later
  // call.
  XFlush(display);
}

}  // namespace torvane
