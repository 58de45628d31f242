// The display, windows, the failure values for unknown XIDs, atoms, keysym
// names, colours, fonts and client-side images.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "backend_win32/xlib.h"

namespace {

// A display opened afresh: the root is XID 1 again.
Display* fresh_display() {
  // Tests leave the display open, and XOpenDisplay would return that one with its old XIDs.
  // Closing first empties the table.
  if (Display* d = XOpenDisplay(nullptr)) XCloseDisplay(d);
  return XOpenDisplay(nullptr);
}

TEST(Display, XidsAreTablePositionsFromTheRoot) {
  Display* d = fresh_display();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(XOpenDisplay(nullptr), d);  // one display per process
  EXPECT_EQ(RootWindow(d, 0), 1u);
  // The root holds XID 1, so the window takes 2 and the pixmap after it 3: windows and pixmaps
  // share one numbering.
  const Window w = XCreateSimpleWindow(d, 1, 0, 0, 50, 40, 0, 0, 0x123456);
  EXPECT_EQ(w, 2u);
  const Pixmap p = XCreatePixmap(d, w, 8, 8, 32);
  EXPECT_EQ(p, 3u);
  unsigned width = 0, height = 0, depth = 0;
  ASSERT_EQ(XGetGeometry(d, w, nullptr, nullptr, nullptr, &width, &height,
                         nullptr, &depth),
            1);
  EXPECT_EQ(width, 50u);
  EXPECT_EQ(height, 40u);
  EXPECT_EQ(depth, 32u);
  // The window has not been mapped yet, so the pixel comes from its back buffer and not from the
  // screen.
  XImage* image = XGetImage(d, w, 0, 0, 1, 1, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(XGetPixel(image, 0, 0), 0x123456u);  // filled with the background
  XDestroyImage(image);

  XWindowAttributes a;
  ASSERT_EQ(XGetWindowAttributes(d, w, &a), 1);
  EXPECT_EQ(a.map_state, IsUnmapped);
  XSelectInput(d, w, ExposureMask);
  XMapWindow(d, w);
  ASSERT_EQ(XGetWindowAttributes(d, w, &a), 1);
  EXPECT_EQ(a.map_state, IsViewable);
  EXPECT_EQ(a.your_event_mask, ExposureMask);
  EXPECT_EQ(a.root, 1u);

  // After closing, a new display starts again from the root.
  XCloseDisplay(d);
  d = XOpenDisplay(nullptr);
  // 2 again, although the closed display had used 2 and 3: the table does not survive
  // XCloseDisplay.
  EXPECT_EQ(XCreatePixmap(d, 1, 4, 4, 32), 2u);
}

TEST(Display, ScreenFunctions) {
  Display* d = XOpenDisplay(nullptr);
  EXPECT_EQ(DefaultScreen(d), 0);
  EXPECT_EQ(BlackPixel(d, 0), 0u);
  EXPECT_EQ(WhitePixel(d, 0), 0xFFFFFFu);
  EXPECT_EQ(DefaultDepth(d, 0), 32);
  EXPECT_EQ(DefaultColormap(d, 0), 1u);
  // The default visual is the display pointer under another type, good for comparing and passing
  // on but not for reading.
  EXPECT_EQ(reinterpret_cast<void*>(DefaultVisual(d, 0)), d);
  EXPECT_NE(DefaultGC(d, 0), nullptr);
  EXPECT_EQ(DefaultGC(nullptr, 0), nullptr);
  EXPECT_GT(DisplayWidth(d, 0), 0);
  EXPECT_GT(DisplayHeight(d, 0), 0);
  EXPECT_EQ(XNextRequest(nullptr), 0u);
  const unsigned long r = XNextRequest(d);
  XFlush(d);
  // r is the number after the first call. XFlush adds one and this call another, hence r + 2.
  EXPECT_EQ(XNextRequest(d), r + 2);
  // Set to 7 so that the zeros below show that all three were written.
  int a = 7, b = 7, c = 7;
  EXPECT_FALSE(XQueryExtension(d, "RENDER", &a, &b, &c));
  EXPECT_EQ(a + b + c, 0);
}

// Every function given XID 0, an XID beyond the table, or a freed pixmap
// (for those that need a back buffer) does nothing and returns the failure
// value documented for it.
TEST(Display, UnknownXidsGiveTheDocumentedValues) {
  Display* d = XOpenDisplay(nullptr);
  const Pixmap freed = XCreatePixmap(d, 1, 4, 4, 32);
  XFreePixmap(d, freed);
  XWindowAttributes a;
  XGCValues v{};
  XPoint pts[3] = {{0, 0}, {1, 1}, {2, 0}};
  XSegment seg{0, 0, 1, 1};
  XArc arc{0, 0, 4, 4, 0, 90 * 64};
  XRectangle rect{0, 0, 2, 2};
  GC gc = XCreateGC(d, 1, 0, &v);
  char bits[8] = {};
  // The pixels come from calloc because XDestroyImage frees them with the image. 2 x 2 pixels of 4
  // bytes make 16.
  XImage* image = XCreateImage(d, nullptr, 32, ZPixmap, 0,
                               static_cast<char*>(std::calloc(16, 1)), 2, 2,
                               32, 0);
  // One call with the XID left open and the value it must give for a bad one. The returned type is
  // long so that int and Status results fit the same table.
  struct Case {
    const char* what;
    std::function<long(Window)> call;
    long expected;
  };
  // Drawing and lookup requests report 0 for an unknown XID. Naming, event selection, moving,
  // raising and setting the background answer 1 although there is no window to act on.
  const Case cases[] = {
      {"XDestroyWindow", [&](Window w) { return XDestroyWindow(d, w); }, 0},
      {"XMapWindow", [&](Window w) { return XMapWindow(d, w); }, 0},
      {"XUnmapWindow", [&](Window w) { return XUnmapWindow(d, w); }, 0},
      {"XResizeWindow", [&](Window w) { return XResizeWindow(d, w, 5, 5); }, 0},
      {"XGetWindowAttributes",
       [&](Window w) { return XGetWindowAttributes(d, w, &a); }, 0},
      {"XGetGeometry",
       [&](Window w) {
         return XGetGeometry(d, w, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr);
       },
       0},
      {"XClearWindow", [&](Window w) { return XClearWindow(d, w); }, 0},
      {"XClearArea",
       [&](Window w) { return XClearArea(d, w, 0, 0, 1, 1, False); }, 0},
      {"XStoreName", [&](Window w) { return XStoreName(d, w, "x"); }, 1},
      {"XSelectInput", [&](Window w) { return XSelectInput(d, w, 0); }, 1},
      {"XSetWMProtocols",
       [&](Window w) {
         Atom atom = 100;
         return XSetWMProtocols(d, w, &atom, 1);
       },
       1},
      {"XMoveWindow", [&](Window w) { return XMoveWindow(d, w, 1, 1); }, 1},
      {"XRaiseWindow", [&](Window w) { return XRaiseWindow(d, w); }, 1},
      {"XSetWindowBackground",
       [&](Window w) { return XSetWindowBackground(d, w, 0); }, 1},
      {"XFreePixmap", [&](Window w) { return XFreePixmap(d, w); }, 0},
      {"XDrawPoint", [&](Window w) { return XDrawPoint(d, w, gc, 0, 0); }, 0},
      {"XDrawPoints",
       [&](Window w) { return XDrawPoints(d, w, gc, pts, 3, 0); }, 0},
      {"XDrawLine",
       [&](Window w) { return XDrawLine(d, w, gc, 0, 0, 1, 1); }, 0},
      {"XDrawLines",
       [&](Window w) { return XDrawLines(d, w, gc, pts, 3, 0); }, 0},
      {"XDrawRectangle",
       [&](Window w) { return XDrawRectangle(d, w, gc, 0, 0, 1, 1); }, 0},
      {"XFillRectangle",
       [&](Window w) { return XFillRectangle(d, w, gc, 0, 0, 1, 1); }, 0},
      {"XFillRectangles",
       [&](Window w) { return XFillRectangles(d, w, gc, &rect, 1); }, 0},
      {"XDrawArc",
       [&](Window w) { return XDrawArc(d, w, gc, 0, 0, 4, 4, 0, 90 * 64); },
       0},
      {"XFillArc",
       [&](Window w) { return XFillArc(d, w, gc, 0, 0, 4, 4, 0, 90 * 64); },
       0},
      {"XFillPolygon",
       [&](Window w) { return XFillPolygon(d, w, gc, pts, 3, 0, 0); }, 0},
      {"XDrawString",
       [&](Window w) { return XDrawString(d, w, gc, 0, 10, "x", 1); }, 0},
      {"XCopyArea to",
       [&](Window w) { return XCopyArea(d, 1, w, gc, 0, 0, 1, 1, 0, 0); }, 0},
      {"XCopyArea from",
       [&](Window w) { return XCopyArea(d, w, 1, gc, 0, 0, 1, 1, 0, 0); }, 0},
      {"XGetImage",
       [&](Window w) {
         // The pointer is turned into a number to fit the table, and an image that came back
         // unexpectedly is released first.
         XImage* i = XGetImage(d, w, 0, 0, 1, 1, AllPlanes, ZPixmap);
         return i != nullptr ? (XDestroyImage(i), 1L) : 0L;
       },
       0},
      {"XPutImage",
       [&](Window w) { return XPutImage(d, w, gc, image, 0, 0, 0, 0, 1, 1); },
       0},
  };
  // 0 fails the check for no XID at all, while 9999 lies beyond the end of the table: two
  // different refusals in find_drawable.
  for (const Window bad : {Window{0}, Window{9999}}) {
    for (const Case& c : cases) {
      EXPECT_EQ(c.call(bad), c.expected) << c.what << " on " << bad;
    }
  }
  // A freed pixmap keeps its slot but has no back buffer.
  EXPECT_EQ(XFillRectangle(d, freed, gc, 0, 0, 1, 1), 0);
  EXPECT_EQ(XGetImage(d, freed, 0, 0, 1, 1, AllPlanes, ZPixmap), nullptr);
  EXPECT_EQ(XClearWindow(d, freed), 0);
  // Window requests on a pixmap or the root.
  EXPECT_EQ(XMapWindow(d, 1), 0);
  EXPECT_EQ(XResizeWindow(d, freed, 3, 3), 0);
  EXPECT_EQ(XFreePixmap(d, 1), 0);
  // The root does have a buffer, so the 0 here comes from the null array. The same XDrawSegments
  // call with one real segment gives 1 below.
  EXPECT_EQ(XDrawSegments(d, 1, gc, nullptr, 1), 0);
  EXPECT_EQ(XDrawArcs(d, 1, gc, nullptr, 1), 0);
  EXPECT_EQ(XFillArcs(d, 1, gc, nullptr, 1), 0);
  EXPECT_EQ(XDrawSegments(d, 1, gc, &seg, 1), 1);
  EXPECT_EQ(XFillArcs(d, 1, gc, &arc, 1), 1);
  EXPECT_EQ(XCreateBitmapFromData(d, 1, bits, 0, 0), 0u);  // no buffer
  XDestroyImage(image);
  // No GC at all: a null GC with the default GC freed.
  EXPECT_EQ(XFreeGC(d, DefaultGC(d, 0)), 1);
  EXPECT_EQ(DefaultGC(d, 0), nullptr);
  // A null GC stands for the default one, and with that freed nothing is left to draw with.
  EXPECT_EQ(XFillRectangle(d, 1, nullptr, 0, 0, 1, 1), 0);
  EXPECT_EQ(XFreeGC(d, gc), 1);
  // The first XFreeGC took the GC out of the registry, so the second does not find it.
  EXPECT_EQ(XFreeGC(d, gc), 0);
  // Closing matters here: the default GC is gone, and a later test that draws with it needs the
  // new one made by the next XOpenDisplay.
  XCloseDisplay(d);
}

TEST(Atoms, NewNamesAreNumberedFromWhereTheCounterIs) {
  Display* d = XOpenDisplay(nullptr);
  // With True the name is looked up and not created, so this has to come back as 0 and use up no
  // number.
  EXPECT_EQ(XInternAtom(d, "VT_TEST_NEW", True), 0u);
  const Atom first = XInternAtom(d, "VT_TEST_FIRST", False);
  EXPECT_GE(first, 100u);
  // Compared with the previous atom and not with a fixed number, since names interned earlier in
  // the process move the counter.
  EXPECT_EQ(XInternAtom(d, "VT_TEST_SECOND", False), first + 1);
  EXPECT_EQ(XInternAtom(d, "VT_TEST_FIRST", True), first);
  const Atom empty = XInternAtom(d, nullptr, False);
  EXPECT_EQ(XInternAtom(d, "", True), empty);
  char* name = XGetAtomName(d, first);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "VT_TEST_FIRST");
  // The name returned is the caller's to release.
  XFree(name);
  EXPECT_EQ(XGetAtomName(d, 99), nullptr);
}

TEST(Keysyms, NamesBothWays) {
  struct Case {
    KeySym sym;
    const char* name;  // XKeysymToString; null for none
  };
  // The entries sit on the edges of the ranges. 0x7E is the last printable character and 0x7F has
  // no name. The function keys run from 0xFFBE for F1 to 0xFFBE + 34 = 0xFFE0 for F35, and 0xFFE1
  // is just past them.
  const Case cases[] = {
      {0xFF08, "BackSpace"}, {0xFF0D, "Return"},   {0xFF55, "Page_Up"},
      {0xFF56, "Page_Down"}, {0xFFFF, "Delete"},   {0x41, "A"},
      {0x7E, "~"},           {0xFFBE, "F1"},       {0xFFE0, "F35"},
      {0xFFE1, nullptr},     {0x7F, nullptr},      {0x20, " "},
  };
  for (const Case& c : cases) {
    const char* got = XKeysymToString(c.sym);
    if (c.name == nullptr) {
      EXPECT_EQ(got, nullptr) << c.sym;
    } else {
      ASSERT_NE(got, nullptr) << c.sym;
      EXPECT_STREQ(got, c.name) << c.sym;
    }
  }
  EXPECT_EQ(XStringToKeysym("Page_Down"), 0xFF56u);
  // The two directions are not mirror images: 0x20 is named " " above, yet "space" is accepted
  // here.
  EXPECT_EQ(XStringToKeysym("space"), 0x20u);
  EXPECT_EQ(XStringToKeysym("q"), 0x71u);
  EXPECT_EQ(XStringToKeysym("F1"), 0u);  // no F-key names this way
  EXPECT_EQ(XStringToKeysym(""), 0u);
  EXPECT_EQ(XStringToKeysym(nullptr), 0u);
  EXPECT_EQ(XStringToKeysym("Nonsense"), 0u);
}

TEST(Colours, AllocQueryAndNames) {
  Display* d = XOpenDisplay(nullptr);
  XColor c{};
  c.red = 0xFFFF;
  c.green = 0x8000;
  c.blue = 0x00FF;
  ASSERT_EQ(XAllocColor(d, 1, &c), 1);
  // The high byte of each component is kept: 0xFFFF gives FF, 0x8000 gives 80 and 0x00FF gives 00.
  EXPECT_EQ(c.pixel, 0xFF8000u);
  EXPECT_EQ(c.green, 0x8000);  // components are left as they are
  XColor q{};
  q.pixel = 0x12AB00;
  ASSERT_EQ(XQueryColor(d, 1, &q), 1);
  // The byte is repeated to fill 16 bits, so 0x12 becomes 0x1212 and 0xFF would reach the full
  // 0xFFFF.
  EXPECT_EQ(q.red, 0x1212);
  EXPECT_EQ(q.green, 0xABAB);
  EXPECT_EQ(q.blue, 0);
  EXPECT_EQ(XAllocColor(d, 1, nullptr), 0);

  XColor screen{}, exact{};
  ASSERT_EQ(XAllocNamedColor(d, 1, "orange", &screen, &exact), 1);
  EXPECT_EQ(screen.pixel, 0xFFA500u);
  EXPECT_EQ(exact.green, 0xA5A5);
  // Filled with 77 first, so the zeros after the failed lookup must have been written by it. The
  // capitalised "Red" is not found.
  screen.pixel = exact.red = 77;
  EXPECT_EQ(XAllocNamedColor(d, 1, "Red", &screen, &exact), 0);
  EXPECT_EQ(screen.pixel, 0u);
  EXPECT_EQ(exact.red, 0);
  EXPECT_EQ(XAllocNamedColor(d, 1, nullptr, nullptr, nullptr), 0);
}

TEST(Fonts, NamesGiveSizePitchAndWidths) {
  Display* d = XOpenDisplay(nullptr);
  // The number after the double hyphen is the pixel size, 13 here and 26 for the bigger font
  // below.
  XFontStruct* fixed = XLoadQueryFont(d, "-misc-fixed-medium-r-normal--13-*");
  ASSERT_NE(fixed, nullptr);
  // Equal smallest and largest widths mark a fixed pitch. The proportional font below must have
  // them differ.
  EXPECT_EQ(fixed->min_bounds.width, fixed->max_bounds.width);
  EXPECT_GT(fixed->min_bounds.width, 0);
  // A range and not one number, because the line height of the font Windows picks may exceed the
  // 13 pixels of the characters.
  EXPECT_GE(fixed->ascent + fixed->descent, 13);  // 13-pixel characters
  EXPECT_LE(fixed->ascent + fixed->descent, 18);
  EXPECT_EQ(XTextWidth(fixed, "MMMM", 4), 4 * XTextWidth(fixed, "M", 1));

  XFontStruct* big = XLoadQueryFont(d, "-misc-fixed-medium-r-normal--26-*");
  ASSERT_NE(big, nullptr);
  EXPECT_GT(big->ascent + big->descent, fixed->ascent + fixed->descent);

  XFontStruct* sans = XLoadQueryFont(d, "helvetica");
  ASSERT_NE(sans, nullptr);
  EXPECT_LT(sans->min_bounds.width, sans->max_bounds.width);
  EXPECT_NE(sans->fid, fixed->fid);
  EXPECT_GT(XTextWidth(sans, "MMM", 3), XTextWidth(sans, "iii", 3));
  // UTF-8 is measured as characters: two bytes, one glyph.
  EXPECT_EQ(XTextWidth(fixed, "\xc3\xa9", 2), XTextWidth(fixed, "e", 1));

  EXPECT_NE(XLoadQueryFont(d, nullptr), nullptr);  // "fixed"
  EXPECT_EQ(XTextWidth(nullptr, "x", 1), 0);
  EXPECT_EQ(XTextWidth(fixed, "x", 0), 0);
  // A structure the library did not hand out has no font to measure with, so its largest width is
  // taken for each byte: 3 x 7 = 21.
  XFontStruct unregistered{};
  unregistered.max_bounds.width = 7;
  EXPECT_EQ(XTextWidth(&unregistered, "abc", 3), 21);
  EXPECT_EQ(XFreeFont(d, big), 1);
  EXPECT_EQ(XFreeFont(d, nullptr), 0);
}

TEST(Images, OneBitAndThirtyTwoBitLayouts) {
  Display* d = XOpenDisplay(nullptr);
  // 10 pixels of one bit need 2 bytes a row, and there are 2 rows. The block passes to the image,
  // which frees it, so `bits` is not read after XDestroyImage.
  char* bits = static_cast<char*>(std::calloc(2 * 2, 1));
  XImage* mono = XCreateImage(d, nullptr, 1, XYBitmap, 0, bits, 10, 2, 0, 0);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(mono->bits_per_pixel, 1);
  EXPECT_EQ(mono->bytes_per_line, 2);
  EXPECT_EQ(mono->bitmap_pad, 32);
  // Pixel (9, 1) lies in byte 1 * 2 + 9 / 8 = 3, at bit 9 % 8 = 1, which counted from the low end
  // is 0x02.
  EXPECT_EQ(XPutPixel(mono, 9, 1, 5), 1);
  EXPECT_EQ(static_cast<unsigned char>(bits[3]), 0x02);  // LSB first
  EXPECT_EQ(XGetPixel(mono, 9, 1), 1u);
  XPutPixel(mono, 9, 1, 0);
  EXPECT_EQ(bits[3], 0);
  // Columns run from 0 to 9, so 10 is refused and nothing is written.
  EXPECT_EQ(XPutPixel(mono, 10, 0, 1), 0);
  XDestroyImage(mono);

  char* words = static_cast<char*>(std::calloc(3 * 2 * 4, 1));
  XImage* colour = XCreateImage(d, nullptr, 24, ZPixmap, 0, words, 3, 2, 0, 0);
  // Depth 24 is still stored in 32 bits a pixel, so a row of 3 takes 12 bytes.
  EXPECT_EQ(colour->bits_per_pixel, 32);
  EXPECT_EQ(colour->bytes_per_line, 12);
  XPutPixel(colour, 2, 1, 0xFFABCDEF);
  // The top byte of 0xFFABCDEF is not part of the colour and does not come back.
  EXPECT_EQ(XGetPixel(colour, 2, 1), 0xABCDEFu);
  // Row 1 starts at byte 12 and column 2 is 8 bytes further. The lowest byte of the pixel comes
  // first in memory.
  EXPECT_EQ(static_cast<unsigned char>(words[12 + 8]), 0xEF);
  EXPECT_EQ(XGetPixel(colour, 3, 0), 0u);
  EXPECT_EQ(XGetPixel(colour, -1, 0), 0u);
  EXPECT_EQ(XDestroyImage(colour), 1);
  EXPECT_EQ(XDestroyImage(nullptr), 0);

  // XGetImage reads 0 beyond the back buffer.
  const Pixmap p = XCreatePixmap(d, 1, 2, 2, 32);
  XSetForeground(d, DefaultGC(d, 0), 0x00FF00);
  XFillRectangle(d, p, DefaultGC(d, 0), 0, 0, 2, 2);
  // The 2 x 2 area starts at (1, 1) of a 2 x 2 pixmap, so just its first pixel lies inside. The
  // image keeps the requested size, 2 x 4 = 8 bytes a row, and is not clipped.
  XImage* got = XGetImage(d, p, 1, 1, 2, 2, AllPlanes, ZPixmap);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->bytes_per_line, 8);
  EXPECT_EQ(XGetPixel(got, 0, 0), 0x00FF00u);
  EXPECT_EQ(XGetPixel(got, 1, 0), 0u);
  EXPECT_EQ(XGetPixel(got, 0, 1), 0u);
  XDestroyImage(got);
}

}  // namespace
