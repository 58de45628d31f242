// What the widget classes share. They have no common base and no virtual
// operations; each starts with the same fields in the same order:
//
//   display, screen, window, gc, manager, x1, y1, x2, y2, type_name, text,
//   style_name, visible, sensitive, has_focus
//
// and these templates work on any class that has the fields they use.
//
// A widget's draw() paints into its window and does not flush: the window's
// redraw (toolkit/shell.h) flushes once after the last widget, so a backend
// that presents the window on a flush presents it once a frame.
#pragma once

#include "draw/shapes.h"
#include "draw/xlib.h"
#include "toolkit/paint.h"
#include "toolkit/style.h"
#include "toolkit/style_manager.h"

namespace torvane {

// Stores the constructor arguments every widget takes; the rectangle runs
// from (x, y) to (x + width, y + height). GtkProgressBar has no constructor:
// whoever creates one may call this instead of setting the fields one by one.
template <typename W>
void place(W& w, Display* display, int screen, Window window, GC gc,
           SStyle_Manager* manager, int x, int y, int width, int height) {
  w.display = display;
  w.screen = screen;
  w.window = window;
  w.gc = gc;
  w.manager = manager;
  w.x1 = x;
  w.y1 = y;
  w.x2 = x + width;
  w.y2 = y + height;
}

// Moves the widget to the rectangle (x1, y1)-(x2, y2).
template <typename W>
void set_rect(W& w, int x1, int y1, int x2, int y2) {
  w.x1 = x1;
  w.y1 = y1;
  w.x2 = x2;
  w.y2 = y2;
}

// Sets the widget's text, doing nothing when it is already that text.
template <typename W, typename Text>
void set_text(W& w, const Text& text) {
  if (w.text != text) w.text = text;
}

// Whether (x, y) lies on the widget's rectangle, edges included.
template <typename W>
bool on_widget(const W& w, int x, int y) {
  return hit_test(w.x1, w.y1, w.x2, w.y2, x, y);
}

// Whether a press with this button may go to the widget at all: button 1
// on a visible, sensitive widget.
template <typename W>
bool pressable(const W& w, int button) {
  return w.visible && w.sensitive && button == 1;
}

// Whether the widget takes a press: pressable, and on the widget.
template <typename W>
bool takes_press(const W& w, int x, int y, int button) {
  return pressable(w, button) && on_widget(w, x, y);
}

// The pixel the widget draws its text in: the style's fg, or the widget's
// insensitive_rgb while it is not sensitive.
template <typename W>
unsigned long text_pixel(const W& w, const SStyle& style) {
  return w.sensitive ? style.fg
                     : pixel_of(w.display, w.screen, w.insensitive_rgb);
}

// The widget's style, resolved for this draw, with fg replaced by the
// insensitive colour while the widget is not sensitive.
template <typename W>
SStyle resolve_style(W& w) {
  SStyle style = w.manager->resolve(w.style_name);
  style.fg = text_pixel(w, style);
  return style;
}

// The press that arms a push or check button: takes it as takes_press
// says, and then sets has_focus and pressed.
template <typename W>
bool arm(W& w, int x, int y, int button) {
  if (!takes_press(w, x, y, button)) return false;
  w.has_focus = true;
  w.pressed = true;
  return true;
}

// The release of button 1 after an armed press: disarms the button, calls
// `click` when the release lands on the visible widget, and returns true.
// Any other release returns false and leaves the button armed.
template <typename W, typename Click>
bool disarm(W& w, int x, int y, int button, Click&& click) {
  if (!w.pressed || button != 1) return false;
  w.pressed = false;
  if (w.visible && on_widget(w, x, y)) click();
  return true;
}

// The face of a text field: the rectangle filled in base_rgb (or
// base_insensitive_rgb while not sensitive) with the style's shape, then
// outlined, while focused in focus_rgb two pixels wide, else as the style
// says.
template <typename W>
void draw_field(W& w, const SStyle& style) {
  SStyle base = style;
  base.bg = pixel_of(w.display, w.screen,
                     w.sensitive ? w.base_rgb : w.base_insensitive_rgb);
  xf::fill_rounded_rect(w.display, w.window, w.gc, base, w.x1, w.y1, w.x2,
                        w.y2);
  if (w.has_focus) {
    SStyle focus = style;
    focus.border = pixel_of(w.display, w.screen, w.focus_rgb);
    focus.line_width = 2;
    xf::draw_rounded_outline(w.display, w.window, w.gc, focus, w.x1, w.y1, w.x2,
                             w.y2);
  } else {
    xf::draw_rounded_outline(w.display, w.window, w.gc, style, w.x1, w.y1, w.x2,
                             w.y2);
  }
}

}  // namespace torvane
