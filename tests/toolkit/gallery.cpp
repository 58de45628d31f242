// The gallery: every widget in its main states on one window, written out
// as a PNG screenshot for a person to look at.
//
//     gallery OUTPUT.png [TEXT_FREE.png]
//
// Needs an X server ($DISPLAY). Draws into a back buffer, copies it to the
// mapped window in one request, reads the window back and writes the PNG.
// Prints one line per widget, "TYPE X1 Y1 X2 Y2 STATE", so that a test can
// find each one in the picture.
//
// With TEXT_FREE.png it then draws the same widgets once more with the
// style's font taken away, so that no text is drawn and every text measures
// 8 pixels a byte, and writes that frame too: it holds everything of the
// gallery that does not depend on a font, so galleries drawn with different
// fonts can be compared pixel for pixel. Then it prints a line
// "zone X1 Y1 X2 Y2" around the far end of every line with a width that
// frame drew (see raster_zones.h), the far edges excluded.

#include <cstdio>
#include <string>
#include <vector>

#include "draw/xlib.h"
#include "tests/toolkit/png_writer.h"
#include "tests/toolkit/raster_zones.h"
#include "toolkit/button.h"
#include "toolkit/check_button.h"
#include "toolkit/combo_box_text.h"
#include "toolkit/entry.h"
#include "toolkit/label.h"
#include "toolkit/progress_bar.h"
#include "toolkit/style_manager.h"
#include "toolkit/text_view.h"
#include "toolkit/widget.h"

namespace torvane {
namespace {

constexpr int kWidth = 980;
constexpr int kHeight = 520;

struct Gallery {
  Display* display;
  int screen;
  Pixmap buffer;
  GC gc;
  SStyle_Manager* manager;
  bool report = true;  // print each widget's line as it is drawn

  template <typename Widget>
  Widget make(int x, int y, int w, int h) {
    return Widget(display, screen, buffer, gc, manager, x, y, w, h);
  }

  template <typename Widget>
  void show(Widget& w, const char* state) {
    w.draw();
    if (!report) return;
    std::printf("%s %d %d %d %d %s\n", w.type_name.c_str(), w.x1, w.y1, w.x2,
                w.y2, state);
  }

  void heading(int y, const char* text) {
    auto label = make<GtkLabel>(10, y, 120, 24);
    label.text = text;
    show(label, "heading");
  }
};

void draw_labels(Gallery& g, int y) {
  g.heading(y, "Labels");
  struct Label {
    const char* text;
    bool wrap, sensitive;
    int sel_end;  // with sel_end > 0, bytes 0..sel_end of a selectable label
    const char* state;
  };
  const Label labels[] = {
      {"Plain label", false, true, 0, "plain"},
      {"&Find && replace", false, true, 0, "use_underline"},
      {"A wrapped label keeps whole words together", true, true, 0, "wrapped"},
      {"Selectable text", false, true, 10, "selection"},
      {"Insensitive", false, false, 0, "insensitive"},
  };
  int x = 140;
  for (const Label& l : labels) {
    // The wrapped one is taller, so that its two lines fit.
    auto label = l.wrap ? g.make<GtkLabel>(x, y - 8, 150, 44)
                        : g.make<GtkLabel>(x, y, 150, 24);
    label.text = l.text;
    label.wrap = l.wrap;
    label.sensitive = l.sensitive;
    if (l.sel_end > 0) {
      label.selectable = true;
      label.sel_start = 0;
      label.sel_end = l.sel_end;
    }
    g.show(label, l.state);
    x += 160;
  }
}

void draw_buttons(Gallery& g, int y) {
  g.heading(y, "Buttons");
  struct Button {
    const char* text;
    bool pressed, is_default, focus, sensitive;
    const char* state;
  };
  const Button buttons[] = {
      {"Find", false, false, false, true, "normal"},
      {"Replace", true, false, false, true, "pressed"},
      {"Accept", false, true, false, true, "default"},
      {"Undo", false, false, true, true, "focused"},
      {"Disabled", false, false, false, false, "insensitive"},
  };
  int x = 140;
  for (const Button& b : buttons) {
    auto button = g.make<GtkButton>(x, y, 110, 28);
    button.text = b.text;
    button.pressed = b.pressed;
    button.is_default = b.is_default;
    button.has_focus = b.focus;
    button.sensitive = b.sensitive;
    g.show(button, b.state);
    x += 125;
  }
}

void draw_check_buttons(Gallery& g, int y) {
  g.heading(y, "Check buttons");
  struct Check {
    const char* text;
    bool active, inconsistent, focus, sensitive;
    int box_position;
    const char* state;
  };
  const Check checks[] = {
      {"Match case", false, false, false, true, 0, "off"},
      {"Whole word", true, false, false, true, 0, "on"},
      {"Some files", true, true, false, true, 0, "inconsistent"},
      {"Box right", true, false, false, true, 1, "box_right"},
      {"Focused", false, false, true, true, 0, "focused"},
      {"Disabled", true, false, false, false, 0, "insensitive"},
  };
  int x = 140;
  for (const Check& c : checks) {
    // The box-right one is narrower, so that its box stays by its label.
    auto box =
        g.make<GtkCheckButton>(x, y, c.box_position == 1 ? 100 : 130, 26);
    box.text = c.text;
    box.active = c.active;
    box.inconsistent = c.inconsistent;
    box.has_focus = c.focus;
    box.sensitive = c.sensitive;
    box.box_position = c.box_position;
    g.show(box, c.state);
    x += 138;
  }
}

void draw_progress_bars(Gallery& g, int y) {
  g.heading(y, "Progress bars");
  struct Bar {
    double fraction;
    bool use_text, pulse, inverted, sensitive;
    const char* text;
    const char* state;
  };
  const Bar bars[] = {
      {0.45, false, false, false, true, "", "percentage"},
      {0.0, true, false, false, true, "ready", "text"},
      {0.7, false, false, true, true, "", "inverted"},
      {0.0, false, true, false, true, "", "pulse"},
      {0.3, false, false, false, false, "", "insensitive"},
  };
  int x = 140;
  for (const Bar& b : bars) {
    GtkProgressBar bar;  // which has no constructor
    place(bar, g.display, g.screen, g.buffer, g.gc, g.manager, x, y, 150, 24);
    bar.trough_rgb = {225, 225, 225};
    bar.bar_rgb = {52, 101, 164};
    bar.bar_insensitive_rgb = {150, 150, 150};
    bar.fraction = b.fraction;
    bar.show_text = true;
    bar.use_text = b.use_text;
    bar.text = b.text;
    bar.pulse_mode = b.pulse;
    bar.pulse_pos = 0.3;
    bar.inverted = b.inverted;
    bar.sensitive = b.sensitive;
    g.show(bar, b.state);
    x += 165;
  }
}

void draw_entries(Gallery& g, int y) {
  g.heading(y, "Entries");
  auto text = g.make<GtkEntry>(140, y, 130, 28);
  text.set_text("TODO|FIXME");
  g.show(text, "text");
  auto empty = g.make<GtkEntry>(280, y, 130, 28);
  empty.set_text("");
  g.show(empty, "placeholder");
  auto selected = g.make<GtkEntry>(420, y, 130, 28);
  selected.set_text("find this");
  selected.has_focus = true;
  selected.anchor = 5;
  selected.cursor = 9;
  g.show(selected, "focused_selection");
  auto masked = g.make<GtkEntry>(560, y, 130, 28);
  masked.set_text("secret");
  masked.masked = true;
  g.show(masked, "masked");
  auto off = g.make<GtkEntry>(700, y, 130, 28);
  off.set_text("read only");
  off.sensitive = false;
  g.show(off, "insensitive");
  auto digits = g.make<GtkEntry>(840, y, 120, 28);
  digits.digits_only = true;
  digits.alignment = 2;
  digits.set_text("size: 8192");
  g.show(digits, "digits_right");
}

void draw_text_views_and_combos(Gallery& g, int y) {
  g.heading(y, "Text views");
  auto view = g.make<GtkTextView>(140, y, 260, 120);
  view.has_focus = true;
  view.cursor = 20;
  g.show(view, "focused_wrapped");
  auto off = g.make<GtkTextView>(410, y, 200, 120);
  off.set_text("An insensitive view\nwith centred lines");
  off.alignment = 1;
  off.sensitive = false;
  g.show(off, "insensitive_centred");

  g.heading(y + 140, "Combo boxes");
  auto closed = g.make<GtkComboBoxText>(140, y + 140, 150, 28);
  g.show(closed, "closed");
  auto focused = g.make<GtkComboBoxText>(300, y + 140, 150, 28);
  focused.has_focus = true;
  focused.set_active_text("Large");
  g.show(focused, "focused");
  auto off_combo = g.make<GtkComboBoxText>(460, y + 140, 150, 28);
  off_combo.sensitive = false;
  g.show(off_combo, "insensitive");
  // Drawn last: its list lies over whatever is below it.
  auto open = g.make<GtkComboBoxText>(640, y, 150, 28);
  open.popup_open = true;
  open.hover = 2;
  g.show(open, "open");
}

// One 8-bit channel of a TrueColor pixel, given the channel's mask.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

// Draws every widget into the buffer, copies it to the window and reads the
// window back as 8-bit RGB, top row first.
std::vector<std::uint8_t> draw_frame(Gallery& g, Window window) {
  Display* display = g.display;
  XSetForeground(display, g.gc, WhitePixel(display, g.screen));
  XFillRectangle(display, g.buffer, g.gc, 0, 0, kWidth, kHeight);
  draw_labels(g, 20);
  draw_buttons(g, 80);
  draw_check_buttons(g, 140);
  draw_progress_bars(g, 200);
  draw_entries(g, 260);
  draw_text_views_and_combos(g, 320);
  XCopyArea(display, g.buffer, window, g.gc, 0, 0, kWidth, kHeight, 0, 0);
  XSync(display, False);

  XImage* image =
      XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      for (unsigned long mask :
           {image->red_mask, image->green_mask, image->blue_mask}) {
        rgb.push_back(channel(p, mask));
      }
    }
  }
  XDestroyImage(image);
  return rgb;
}

bool write(const char* path, const std::vector<std::uint8_t>& rgb) {
  if (testing::write_png(path, kWidth, kHeight, rgb)) return true;
  std::fprintf(stderr, "gallery: cannot write %s\n", path);
  return false;
}

int run(const char* out, const char* text_free_out) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "gallery: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(
      display, RootWindow(display, screen), 0, 0, kWidth, kHeight, 0,
      BlackPixel(display, screen), WhitePixel(display, screen));
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);
  XEvent ev;
  do {
    XNextEvent(display, &ev);
  } while (ev.type != Expose);

  const Pixmap buffer =
      XCreatePixmap(display, window, kWidth, kHeight,
                    static_cast<unsigned>(DefaultDepth(display, screen)));
  const GC gc = XCreateGC(display, window, 0, nullptr);

  SStyle_Manager manager;
  manager.display = display;
  manager.window = window;
  manager.screen = screen;
  manager.gc = gc;
  std::string err;
  if (!manager.add_style_ex("default", {225, 225, 225}, {120, 120, 120},
                            {60, 60, 60}, {20, 20, 20}, 6, 1,
                            "-misc-fixed-medium-r-normal--13-*", err))
    std::printf("%s\n", err.c_str());
  const int index = manager.find_style_index("default");
  if (index >= 0) manager.current = index;

  Gallery g{display, screen, buffer, gc, &manager};
  bool ok = write(out, draw_frame(g, window));
  if (ok && text_free_out != nullptr) {
    g.report = false;
    for (SStyle& style : manager.styles) style.font = nullptr;
    testing::take_raster_zones();
    ok = write(text_free_out, draw_frame(g, window));
    for (const testing::Zone& z : testing::take_raster_zones()) {
      std::printf("zone %d %d %d %d\n", z.x1, z.y1, z.x2, z.y2);
    }
  }
  XFreePixmap(display, buffer);
  XFreeGC(display, gc);
  XCloseDisplay(display);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace torvane

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: gallery OUTPUT.png [TEXT_FREE.png]\n");
    return 2;
  }
  return torvane::run(argv[1], argc == 3 ? argv[2] : nullptr);
}
