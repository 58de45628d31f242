// The routing of X events to the window's widgets.
#include "app/window.h"
#include "toolkit/event_loop.h"
#include "toolkit/focus.h"
#include "toolkit/key_text.h"

namespace torvane {
namespace {

constexpr KeySym kPageUp = 0xFF55;
constexpr KeySym kPageDown = 0xFF56;

bool inside(const Rect& r, int x, int y) {
  return r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h;
}

}  // namespace

void TorvaneWindow::route(const XEvent& e) {
  static constexpr EventRoute<TorvaneWindow> kRoutes[] = {
      {Expose, &TorvaneWindow::on_expose},
      {ConfigureNotify, &TorvaneWindow::on_configure},
      {ButtonPress, &TorvaneWindow::on_button},
      {ButtonRelease, &TorvaneWindow::on_button},
      {MotionNotify, &TorvaneWindow::on_motion},
      {KeyPress, &TorvaneWindow::on_key},
      {ClientMessage, &TorvaneWindow::on_client_message},
  };
  dispatch_event(*this, kRoutes, e);
}

void TorvaneWindow::on_expose(const XEvent&) { dirty = true; }

void TorvaneWindow::on_configure(const XEvent& e) {
  const int w = e.xconfigure.width;
  const int h = e.xconfigure.height;
  if (w == win_w && h == win_h) return;  // a move
  win_w = w;
  win_h = h;
  relayout();
  dirty = true;
}

void TorvaneWindow::on_client_message(const XEvent& e) {
  if (is_close_request(e, wm_delete)) running = false;
}

template <typename W>
void TorvaneWindow::focus_on(const W& taker) {
  focus_only(taker, title_label, desc_label, live_check, gpu_check,
             cancel_button, path_label, path_entry, recursive_check,
             hidden_check, lang_label, construct_label, lang_combo,
             construct_combo, use_construct_button, tab_buttons,
             find_pane_label, repl_pane_label, find_rx_check, repl_rx_check,
             find_entry, repl_entry, match_case_check, whole_word_check,
             find_now_button, preview_now_button, accept_selected_button,
             accept_button, tool_buttons, list_label, preview_label, up_button,
             down_button, preview_view, status_label);
  for (RowWidgets& r : row_widgets)
    focus_only(taker, r.expand_button, r.select_check, r.row_label);
}

void TorvaneWindow::on_button(const XEvent& e) {
  const bool press = e.type == ButtonPress;
  const int x = e.xbutton.x;
  const int y = e.xbutton.y;
  const int button = static_cast<int>(e.xbutton.button);
  if (press && has_list(tab) && (button == 4 || button == 5) &&
      inside(layout.list, x, y)) {
    scroll += button == 4 ? -3 : 3;
    rebuild_rows();
    dirty = true;
    return;
  }
  if (route_button(x, y, button, press)) dirty = true;
}

bool TorvaneWindow::route_button(int x, int y, int button, bool press) {
  // Offers the event to one widget; a press it takes gives it the focus
  // alone.
  auto offer = [&](auto& w) {
    const bool taken = press ? w.on_button_press(x, y, button)
                             : w.on_button_release(x, y, button);
    if (taken && press) focus_on(w);
    return taken;
  };
  if (offer(construct_combo) || offer(lang_combo)) return true;
  for (GtkButton& b : tab_buttons)
    if (offer(b)) return true;
  for (GtkButton* b : {&find_now_button, &preview_now_button,
                       &accept_selected_button, &accept_button,
                       &use_construct_button, &cancel_button, &up_button,
                       &down_button})
    if (offer(*b)) return true;
  for (GtkButton& b : tool_buttons)
    if (offer(b)) return true;
  if (has_list(tab)) {
    for (RowWidgets& r : row_widgets)
      if (offer(r.expand_button) || offer(r.select_check)) return true;
  }
  for (GtkCheckButton* c : {&find_rx_check, &repl_rx_check, &match_case_check,
                            &whole_word_check, &recursive_check,
                            &hidden_check, &live_check, &gpu_check})
    if (offer(*c)) return true;
  for (GtkEntry* entry : {&path_entry, &find_entry, &repl_entry})
    if (offer(*entry)) return true;
  if (press && preview_view.on_button_press(x, y, button)) {
    focus_on(preview_view);
    return true;
  }
  return false;
}

void TorvaneWindow::on_motion(const XEvent& e) {
  const int x = e.xmotion.x;
  const int y = e.xmotion.y;
  bool changed = construct_combo.on_motion(x, y) || lang_combo.on_motion(x, y);
  for (GtkEntry* entry : {&find_entry, &repl_entry, &path_entry}) {
    if (changed) break;
    if (entry->dragging) changed = entry->on_motion(x, y);
  }
  if (changed) dirty = true;
}

void TorvaneWindow::on_key(const XEvent& e) {
  std::string typed;
  const KeySym keysym = lookup_key(e.xkey, typed);
  const char* text = typed.c_str();
  if (has_list(tab) && (keysym == kPageUp || keysym == kPageDown)) {
    scroll += keysym == kPageUp ? -10 : 10;
    rebuild_rows();
    dirty = true;
    return;
  }
  if (find_entry.on_key(keysym, text) || repl_entry.on_key(keysym, text) ||
      path_entry.on_key(keysym, text) ||
      construct_combo.on_key(keysym, text) || lang_combo.on_key(keysym, text) ||
      preview_view.on_key(keysym, text))
    dirty = true;
}

}  // namespace torvane
