#include "toolkit/button.h"

#include <utility>

#include "draw/shapes.h"
#include "toolkit/keys.h"
#include "toolkit/paint.h"
#include "toolkit/widget.h"

namespace torvane {

GtkButton::GtkButton(Display* display, int screen, Window window, GC gc,
                     SStyle_Manager* manager, int x, int y, int width,
                     int height) {
  place(*this, display, screen, window, gc, manager, x, y, width, height);
}

bool GtkButton::on_button_press(int x, int y, int button) {
  return arm(*this, x, y, button);
}

bool GtkButton::on_button_release(int x, int y, int button) {
  return disarm(*this, x, y, button, [this] { click(); });
}

void GtkButton::click() {
  if (response_id != 0) {
    response_pending = true;
    last_response = response_id;
  }
  if (clicked) clicked();
}

bool GtkButton::on_key(KeySym k, const char*) {
  if (!has_focus || !sensitive || !visible) return false;
  if (k != XK_space && !is_return(k)) return false;
  click();
  return true;
}

void GtkButton::draw() {
  if (!visible) return;
  SStyle style = resolve_style(*this);
  if (pressed) std::swap(style.bg, style.bg_alt);

  xf::draw_polished(display, window, gc, style, x1, y1, x2, y2);
  if (is_default) {
    draw_inset_frame(display, window, gc, style.border, x1, y1, x2, y2, 1);
  }
  draw_text_centred(display, window, gc, style, x1, y1, x2, y2,
                    fit_text(style, text, x2 - x1 - 6));
  if (has_focus) {
    draw_inset_frame(display, window, gc, style.border, x1, y1, x2, y2, 3);
  }
}

}  // namespace torvane
