/*
 * Paints in layers on the window: the trough, then a pulse block or a fill sized by the fraction,
 * then, outside pulse mode, the text over the fill.
 */
#include "toolkit/progress_bar.h"

#include <cstdio>

#include "draw/shapes.h"
#include "toolkit/paint.h"

namespace torvane {

void GtkProgressBar::draw() {
  if (!visible) return;
  const SStyle style = manager->resolve(style_name);
  SStyle trough = style;
  trough.bg = pixel_of(display, screen, trough_rgb);
  xf::draw_polished(display, window, gc, trough, x1, y1, x2, y2);

  const int w = x2 - x1;
  const int h = y2 - y1;
  const int iw = w - 4;
  XSetForeground(
      display, gc,
      pixel_of(display, screen, sensitive ? bar_rgb : bar_insensitive_rgb));
  if (pulse_mode) {
    // The block moves only through the room it leaves: with iw 100 it is 20 wide, so pulse_pos 0.5
    // puts it 40 pixels in.
    const int bw = iw > 54 ? iw / 5 : 10;
    XFillRectangle(display, window, gc,
                   x1 + static_cast<int>((iw - bw) * pulse_pos) + 2, y1 + 2,
                   xf::xsize(bw), xf::xsize(h - 4));
  } else if (fraction > 0) {
    const int fw = static_cast<int>(iw * fraction);
    XFillRectangle(display, window, gc, inverted ? x2 - fw - 2 : x1 + 2, y1 + 2,
                   xf::xsize(fw), xf::xsize(h - 4));
  }

  if (show_text && !pulse_mode) {
    std::string shown = text;
    if (!use_text || text.empty()) {
      char buf[32];
      // Adding 0.5 before the cast rounds to nearest: 0.994 gives 99%, 0.995 gives 100%.
      std::snprintf(buf, sizeof buf, "%d%%",
                    static_cast<int>(100 * fraction + 0.5));
      shown = buf;
    }
    draw_text_centred(display, window, gc, style, x1, y1, x2, y2, shown);
  }
}

}  // namespace torvane
