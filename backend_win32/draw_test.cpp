// Every drawing request, read back pixel by pixel with XGetImage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "backend_win32/xlib.h"

namespace {

// Draws into an off-screen pixmap and compares what XGetImage reads back with exact pixel counts,
// bounding boxes, single pixels or small pictures. A fixture gives each test a white pixmap and a
// GC with the ink as foreground; its helpers read the whole pixmap back on every call. The GC is
// shared state: clearing paints through it, so the ink has to be set again before the next
// drawing, and any clip has to be dropped before a clear. Two tests run tables of cases that way,
// the others step through one GC setting at a time.
constexpr unsigned long kWhite = 0xFFFFFF;
// The three channels differ, so swapped red and blue would read back as neither ink nor white.
constexpr unsigned long kInk = 0x2040C0;
constexpr int kSize = 40;

class DrawTest : public ::testing::Test {
 protected:
  // The ink is set last because clear() leaves its own colour as the GC's foreground.
  void SetUp() override {
    d_ = XOpenDisplay(nullptr);
    p_ = XCreatePixmap(d_, 1, kSize, kSize, 32);
    gc_ = XCreateGC(d_, p_, 0, nullptr);
    clear(kWhite);
    XSetForeground(d_, gc_, kInk);
  }
  void TearDown() override {
    XFreeGC(d_, gc_);
    XFreePixmap(d_, p_);
  }

  // Paints with gc_, so it changes the foreground and is limited by a clip still set there.
  void clear(unsigned long pixel) {
    XSetForeground(d_, gc_, pixel);
    XFillRectangle(d_, p_, gc_, 0, 0, kSize, kSize);
  }
  // The pixmap as rows of '#' (the ink), '.' (white) and '?' (else).
  std::vector<unsigned long> pixels() const {
    XImage* image = XGetImage(d_, p_, 0, 0, kSize, kSize, AllPlanes, ZPixmap);
    std::vector<unsigned long> out;
    // Row by row, so pixel x, y is at index y * kSize + x, on which at(), box() and the picture
    // test rely: 3, 4 is at 163.
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) out.push_back(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
    return out;
  }
  // There is no range check: x and y must be 0 to 39, as an x of 40 would give the first pixel of
  // the next row.
  unsigned long at(int x, int y) const { return pixels()[y * kSize + x]; }
  int count(unsigned long value) const {
    int n = 0;
    for (unsigned long p : pixels()) n += p == value ? 1 : 0;
    return n;
  }
  // The bounding box of the pixels equal to value: x1, y1, x2, y2 inclusive.
  std::vector<int> box(unsigned long value) const {
    // Starts inside out, so the first match sets all four bounds; with no match the result stays
    // 40, 40, -1, -1.
    std::vector<int> b{kSize, kSize, -1, -1};
    const auto px = pixels();
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (px[y * kSize + x] != value) continue;
        b[0] = std::min(b[0], x);
        b[1] = std::min(b[1], y);
        b[2] = std::max(b[2], x);
        b[3] = std::max(b[3], y);
      }
    }
    return b;
  }

  Display* d_ = nullptr;
  Pixmap p_ = 0;
  GC gc_ = nullptr;
};

// Each request on white, with the ink's pixel count and bounding box.
TEST_F(DrawTest, EachRequestPaintsExactlyItsPixels) {
  // Summed up, the points are 1, 1, then 3, 1, then 3, 3.
  XPoint prev[3] = {{1, 1}, {2, 0}, {0, 2}};  // CoordModePrevious
  // Two edges of 6 pixels that share the corner 5, 0: 11 in all.
  XPoint poly[3] = {{0, 0}, {5, 0}, {5, 5}};
  XSegment segs[2] = {{0, 0, 4, 0}, {0, 2, 0, 6}};
  // Outlined, these cover 3 by 3 less the middle and 4 by 2, 8 pixels each; filled, 2 by 2 and 3
  // by 1, so 4 and 3.
  XRectangle rects[2] = {{0, 0, 2, 2}, {10, 10, 3, 1}};
  XPoint tri[3] = {{0, 0}, {20, 0}, {0, 20}};
  XArc arcs[1] = {{0, 0, 10, 10, 0, 360 * 64}};
  struct Case {
    const char* what;
    std::function<int()> draw;
    int pixels;             // -1: more than zero, not exactly known
    std::vector<int> bbox;  // inclusive; a bound when pixels is -1
  };
  // An outline reaches one pixel further right and down than a fill of the same size. For 10 by 5
  // at 2, 3 the outline ends at 12, 8 and has two rows of 11 and two columns of 4 between them;
  // the fill ends at 11, 7 and has 50 pixels.
  const Case cases[] = {
      {"point", [&] { return XDrawPoint(d_, p_, gc_, 3, 4); }, 1, {3, 4, 3, 4}},
      {"points relative",
       [&] { return XDrawPoints(d_, p_, gc_, prev, 3, CoordModePrevious); },
       3,
       {1, 1, 3, 3}},
      {"line, both ends", [&] { return XDrawLine(d_, p_, gc_, 0, 0, 10, 0); },
       11,
       {0, 0, 10, 0}},
      {"line backwards", [&] { return XDrawLine(d_, p_, gc_, 10, 5, 2, 5); },
       9,
       {2, 5, 10, 5}},
      {"segments", [&] { return XDrawSegments(d_, p_, gc_, segs, 2); }, 10,
       {0, 0, 4, 6}},
      {"polyline", [&] { return XDrawLines(d_, p_, gc_, poly, 3, 0); }, 11,
       {0, 0, 5, 5}},
      {"rectangle outline",
       [&] { return XDrawRectangle(d_, p_, gc_, 2, 3, 10, 5); },
       2 * 11 + 2 * 4,
       {2, 3, 12, 8}},
      {"rectangles",
       [&] {
         XDrawRectangles(d_, p_, gc_, rects, 2);
         return 1;
       },
       8 + 8,
       {0, 0, 13, 11}},
      {"fill rectangle",
       [&] { return XFillRectangle(d_, p_, gc_, 2, 3, 10, 5); },
       50,
       {2, 3, 11, 7}},
      {"fill rectangles",
       [&] { return XFillRectangles(d_, p_, gc_, rects, 2); },
       4 + 3,
       {0, 0, 12, 10}},
      {"fill polygon", [&] { return XFillPolygon(d_, p_, gc_, tri, 3, 0, 0); },
       -1,
       {0, 0, 20, 20}},
      {"full arc outline",
       [&] { return XDrawArc(d_, p_, gc_, 0, 0, 10, 10, 0, 360 * 64); }, -1,
       {0, 0, 10, 10}},
      {"arcs", [&] { return XDrawArcs(d_, p_, gc_, arcs, 1); }, -1,
       {0, 0, 10, 10}},
      {"full arc filled",
       [&] { return XFillArc(d_, p_, gc_, 0, 0, 10, 10, 0, 360 * 64); }, -1,
       {0, 0, 9, 9}},
      {"filled arcs", [&] { return XFillArcs(d_, p_, gc_, arcs, 1); }, -1,
       {0, 0, 9, 9}},
      {"quarter pie, top right",
       [&] { return XFillArc(d_, p_, gc_, 0, 0, 20, 20, 0, 90 * 64); }, -1,
       {10, 0, 19, 10}},
      {"quarter arc, top left",
       [&] { return XDrawArc(d_, p_, gc_, 0, 0, 20, 20, 90 * 64, 90 * 64); },
       -1,
       {0, 0, 10, 10}},
      {"quarter arc, clockwise",
       [&] { return XDrawArc(d_, p_, gc_, 0, 0, 20, 20, 0, -90 * 64); }, -1,
       {10, 10, 20, 20}},
  };
  for (const Case& c : cases) {
    clear(kWhite);
    XSetForeground(d_, gc_, kInk);
    EXPECT_EQ(c.draw(), 1) << c.what;
    const int n = count(kInk);
    if (c.pixels >= 0) {
      EXPECT_EQ(n, c.pixels) << c.what;
    } else {
      EXPECT_GT(n, 0) << c.what;
    }
    // Ink and white must add up to all 1600 pixels, so a blended or wrong colour fails even where
    // the ink count is right.
    EXPECT_EQ(n + count(kWhite), kSize * kSize) << c.what << ": stray colours";
    if (c.bbox.empty()) continue;
    const std::vector<int> b = box(kInk);
    if (c.pixels >= 0) {
      EXPECT_EQ(b, c.bbox) << c.what;
    } else {  // curves: within the box, rounding aside
      EXPECT_GE(b[0], c.bbox[0]) << c.what;
      EXPECT_GE(b[1], c.bbox[1]) << c.what;
      EXPECT_LE(b[2], c.bbox[2]) << c.what;
      EXPECT_LE(b[3], c.bbox[3]) << c.what;
    }
  }
}

TEST_F(DrawTest, FilledArcCentreAndChord) {
  XFillArc(d_, p_, gc_, 0, 0, 20, 20, 0, 360 * 64);
  EXPECT_EQ(at(10, 10), kInk);
  EXPECT_EQ(at(0, 0), kWhite);
  clear(kWhite);
  XGCValues v{};
  v.arc_mode = ArcChord;
  // v is zeroed apart from the arc mode, so the GCForeground bit turns the foreground to 0; the
  // next line puts the ink back.
  XChangeGC(d_, gc_, GCArcMode | GCForeground, &v);
  XSetForeground(d_, gc_, kInk);
  // A half chord from 0 to 180 degrees: the top half, the centre row at
  // most.
  XFillArc(d_, p_, gc_, 0, 0, 20, 20, 0, 180 * 64);
  EXPECT_EQ(at(10, 3), kInk);
  EXPECT_EQ(at(10, 15), kWhite);
}

// Arcs and wide lines cover the pixels X covers, so that a rounded face's
// corner pieces meet its rectangles and edges with no gap and nothing
// outside, and a check mark is as thick as on X.
TEST_F(DrawTest, ArcsAndWideLinesCoverThePixelsXCovers) {
  struct Case {
    const char* what;
    std::function<void()> draw;
    const char* picture;  // rows from the top-left, '#' the ink
  };
  const Case cases[] = {
      {"top-right corner: the pie beside the rectangle, its centre column too",
       [&] {
         // The pie's centre is 9, 5. Its upright edge belongs to it and its level edge does not,
         // so column 9 is inked in rows 1 to 4, right beside the rectangle's last column 8, but
         // not in row 5.
         XFillRectangle(d_, p_, gc_, 1, 1, 8, 12);
         XFillArc(d_, p_, gc_, 5, 1, 8, 8, 0, 90 * 64);
       },
       R"(
................
.#########......
.###########....
.############...
.############...
.########.......
.########.......
.########.......
.########.......
.########.......
.########.......
.########.......
.########.......)"},
      {"the bottom-left pie under a rectangle",
       [&] {
         // In this quarter the level edge does belong to the pie: row 5 is inked from column 1.
         // The ellipse's lowest point, in row 9, stays white.
         XFillArc(d_, p_, gc_, 1, 1, 8, 8, 180 * 64, 90 * 64);
         XFillRectangle(d_, p_, gc_, 5, 1, 8, 8);
       },
       R"(
................
.....########...
.....########...
.....########...
.....########...
.############...
..###########...
..###########...
...##########...)"},
      {"a top-left outline running into the left edge without a hole",
       [&] {
         // The arc's last ink in column 1 is in row 6 and the rectangle starts in row 7, so the
         // column is unbroken.
         XDrawArc(d_, p_, gc_, 1, 1, 12, 12, 90 * 64, 90 * 64);
         XFillRectangle(d_, p_, gc_, 1, 7, 1, 7);
       },
       R"(
................
.....##.........
...##...........
..##............
..#.............
.#..............
.#..............
.#..............
.#..............
.#..............
.#..............
.#..............
.#..............
.#..............)"},
      {"a 2-pixel outline, butt ends on the axes",
       [&] {
         // Around the centre 8, 8 the band lies between radii 4 and 6, so row 8 gets columns 12
         // and 13, and column 8 gets rows 12 and 13.
         XSetLineAttributes(d_, gc_, 2, LineSolid, CapButt, JoinMiter);
         XDrawArc(d_, p_, gc_, 3, 3, 10, 10, 270 * 64, 90 * 64);
       },
       R"(
................
................
................
................
................
................
................
................
............##..
............##..
............##..
...........###..
........#####...
........####....)"},
      {"an ellipse of odd width and height, filled",
       [&] {
         // The centre, 6.5, 5.5, falls between pixels, so no pixel centre in row 2 or column 2
         // lies inside: the fill is 8 columns by 6 rows, not 9 by 7.
         XFillArc(d_, p_, gc_, 2, 2, 9, 7, 0, 360 * 64);
       },
       R"(
................
................
................
....######......
...########.....
...########.....
...########.....
...########.....
....######......)"},
      {"clockwise, from an angle off the axes",
       [&] {
         // A negative extent runs clockwise: arc() turns this into a start at -90 degrees and a
         // sweep of 135 up to 45.
         XDrawArc(d_, p_, gc_, 2, 2, 10, 10, 45 * 64, -135 * 64);
       },
       R"(
................
................
................
................
...........#....
............#...
............#...
............#...
............#...
............#...
...........#....
..........#.....
.......###......)"},
      {"a check mark: 2-pixel lines as X draws them, with their end points",
       [&] {
         XSetLineAttributes(d_, gc_, 2, LineSolid, CapButt, JoinMiter);
         // Solid, butt-capped and wider than 1, both strokes are painted by wide_line(); line()
         // then sets the end pixel, here 6, 11, where the strokes meet.
         XDrawLine(d_, p_, gc_, 2, 6, 6, 11);
         XDrawLine(d_, p_, gc_, 6, 11, 12, 1);
       },
       R"(
................
...........##...
...........##...
..........##....
..........##....
.........##.....
..##....###.....
..###...##......
...##..##.......
....##.##.......
....####........
.....###........)"},
  };
  for (const Case& c : cases) {
    clear(kWhite);
    XSetForeground(d_, gc_, kInk);
    // Some cases set a width of 2, which would otherwise carry over into the next one.
    XSetLineAttributes(d_, gc_, 1, LineSolid, CapButt, JoinMiter);
    c.draw();
    const std::vector<unsigned long> px = pixels();
    const std::string want = std::string(c.picture + 1) + "\n";  // no first \n
    std::string got;  // the pixels under the picture, drawn the same way
    // The expected text steers the reading: a line break moves to the next pixel row, other
    // characters read one pixel. Both strings thus have the same shape and differ only where the
    // ink does.
    for (int x = 0, y = 0; char ch : want) {
      if (ch == '\n') {
        got += ch;
        x = 0;
        ++y;
      } else {
        got += px[y * kSize + x++] == kInk ? '#' : '.';
      }
    }
    const auto inked = std::count(want.begin(), want.end(), '#');
    EXPECT_EQ(got, want) << c.what;
    // Counts over the whole pixmap, since the comparison above sees only the part the picture
    // covers.
    EXPECT_EQ(count(kInk), inked) << c.what << ": ink outside the picture";
  }
  XSetLineAttributes(d_, gc_, 1, LineSolid, CapButt, JoinMiter);
}

TEST_F(DrawTest, XorCombinesLinesAndArcsButNotRectangleFills) {
  // Has to come before the ink and the function are set, as it uses the same GC.
  clear(0x00FF00);
  XSetForeground(d_, gc_, 0xFF00FF);
  XSetFunction(d_, gc_, GXxor);
  XFillRectangle(d_, p_, gc_, 0, 0, 4, 4);
  EXPECT_EQ(at(1, 1), 0xFF00FFu);  // plain foreground
  XDrawLine(d_, p_, gc_, 0, 10, 10, 10);
  EXPECT_EQ(at(3, 10), 0xFFFFFFu);   // 0x00FF00 ^ 0xFF00FF
  EXPECT_EQ(at(10, 10), 0xFF00FFu);  // the end pixel is set, not combined
  // paint_rows() covers each pixel of an arc once. Under xor that matters: a second pass would
  // turn the white back to green.
  XFillArc(d_, p_, gc_, 20, 20, 10, 10, 0, 360 * 64);
  XDrawArc(d_, p_, gc_, 20, 0, 10, 10, 0, 360 * 64);
  EXPECT_EQ(at(25, 25), 0xFFFFFFu);
  EXPECT_EQ(at(20, 5), 0xFFFFFFu);
  XSetFunction(d_, gc_, GXcopy);
}

TEST_F(DrawTest, WideAndDashedLinesUseTheirPen) {
  // Half the width is 2.5 either side of row 20, which gives rows 18 to 22.
  XSetLineAttributes(d_, gc_, 5, LineSolid, CapButt, JoinMiter);
  XDrawLine(d_, p_, gc_, 5, 20, 30, 20);
  EXPECT_EQ(at(15, 18), kInk);
  EXPECT_EQ(at(15, 22), kInk);
  EXPECT_EQ(at(15, 24), kWhite);
  XGCValues v{};
  XGetGCValues(d_, gc_, GCLineWidth, &v);
  EXPECT_EQ(v.line_width, 5);
  clear(kWhite);
  XSetForeground(d_, gc_, kInk);
  XSetLineAttributes(d_, gc_, 1, LineOnOffDash, CapButt, JoinMiter);
  XDrawLine(d_, p_, gc_, 0, 5, 39, 5);
  const int inked = count(kInk);
  // The dash lengths are left open: some ink, but less than the full row of 40.
  EXPECT_GT(inked, 5);
  EXPECT_LT(inked, 40);  // gaps
}

TEST_F(DrawTest, ChangeGCHonoursOnlyItsBits) {
  XGCValues v{};
  v.foreground = 0x112233;
  v.background = 0x445566;
  v.line_width = 3;
  v.function = GXxor;
  // Background and function are filled in above but have no bit in the mask, so they must keep
  // their defaults.
  GC gc = XCreateGC(d_, p_, GCForeground | GCLineWidth | GCPlaneMask, &v);
  XGCValues got{};
  XGetGCValues(d_, gc, GCForeground | GCBackground | GCLineWidth | GCFunction,
               &got);
  EXPECT_EQ(got.foreground, 0x112233u);
  EXPECT_EQ(got.background, 0xFFFFFFu);  // default
  EXPECT_EQ(got.line_width, 3);
  EXPECT_EQ(got.function, GXcopy);
  EXPECT_EQ(XChangeGC(d_, nullptr, GCForeground, &v), 0);
  EXPECT_EQ(XChangeGC(d_, gc, GCForeground, nullptr), 0);
  XFreeGC(d_, gc);
}

TEST_F(DrawTest, EmptyClipRectanglesDrawNothingUntilTheClipChanges) {
  // An empty list clips everything away, unlike the mask None below, which removes the clip.
  XSetClipRectangles(d_, gc_, 0, 0, nullptr, 0, Unsorted);
  XFillRectangle(d_, p_, gc_, 0, 0, 10, 10);
  XDrawLine(d_, p_, gc_, 0, 0, 10, 10);
  EXPECT_EQ(count(kInk), 0);
  XRectangle r{2, 2, 3, 3};
  XSetClipRectangles(d_, gc_, 10, 0, &r, 1, Unsorted);  // moved by 10, 0
  XFillRectangle(d_, p_, gc_, 0, 0, 40, 40);
  EXPECT_EQ(count(kInk), 9);
  EXPECT_EQ(box(kInk), (std::vector<int>{12, 2, 14, 4}));
  XSetClipMask(d_, gc_, None);
  XFillRectangle(d_, p_, gc_, 0, 0, 40, 40);
  EXPECT_EQ(count(kInk), kSize * kSize);
}

TEST_F(DrawTest, BitmapMaskLimitsCopyAreaToItsBitsShiftedByTheOrigin) {
  // 4 x 2 mask: row 0 = bits 0 and 3, row 1 = bit 1.
  const char bits[] = {0x09, 0x02};
  // The lowest bit is the leftmost pixel, so 0x09 gives columns 0 and 3.
  const Pixmap mask = XCreateBitmapFromData(d_, p_, bits, 4, 2);
  ASSERT_NE(mask, 0u);
  const Pixmap src = XCreatePixmap(d_, p_, 8, 8, 32);
  // Must be filled before the mask is set, because the same GC would clip this fill too.
  XFillRectangle(d_, src, gc_, 0, 0, 8, 8);  // all ink
  XSetClipMask(d_, gc_, mask);
  XSetClipOrigin(d_, gc_, 5, 6);
  // The copy covers 4, 4 to 11, 11, and with the mask's origin at 5, 6 all three of its bits fall
  // inside.
  EXPECT_EQ(XCopyArea(d_, src, p_, gc_, 0, 0, 8, 8, 4, 4), 1);
  EXPECT_EQ(count(kInk), 3);
  EXPECT_EQ(at(5, 6), kInk);
  EXPECT_EQ(at(8, 6), kInk);
  EXPECT_EQ(at(6, 7), kInk);
  // Redrawing the mask gives a new region (the cache follows the pixmap's
  // generation).
  XSetClipMask(d_, gc_, None);
  // Pixel value 1 sets bits in the one-bit mask. The clip is off by now, or it would limit this
  // fill to the old bits.
  XSetForeground(d_, gc_, 1);
  XFillRectangle(d_, mask, gc_, 0, 0, 4, 2);
  XSetForeground(d_, gc_, kInk);
  clear(kWhite);
  XSetForeground(d_, gc_, kInk);
  XSetClipMask(d_, gc_, mask);
  XCopyArea(d_, src, p_, gc_, 0, 0, 8, 8, 4, 4);
  EXPECT_EQ(count(kInk), 8);
  // Taken out of the GC before the pixmap is freed below.
  XSetClipMask(d_, gc_, None);
  XFreePixmap(d_, src);
  XFreePixmap(d_, mask);
}

TEST_F(DrawTest, CopyAreaMovesABlockUnchanged) {
  XFillRectangle(d_, p_, gc_, 0, 0, 3, 2);
  XSetFunction(d_, gc_, GXxor);  // does not apply to block copies
  // Combined by xor with white, the copy would not be ink and the count would stay at 6 instead of
  // 12.
  EXPECT_EQ(XCopyArea(d_, p_, p_, gc_, 0, 0, 3, 2, 20, 30), 1);
  XSetFunction(d_, gc_, GXcopy);
  EXPECT_EQ(count(kInk), 12);
  EXPECT_EQ(at(22, 31), kInk);
}

TEST_F(DrawTest, PutImageStraightAndThroughTheClip) {
  // Allocated with calloc because XDestroyImage releases the data along with the image.
  char* data = static_cast<char*>(std::calloc(4 * 4, 4));
  XImage* image = XCreateImage(d_, nullptr, 24, ZPixmap, 0, data, 4, 4, 32, 0);
  for (int y = 0; y < 4; ++y) {
    // Each pixel holds its own index in all three channels: 1, 1 is number 5, so 0x050505.
    for (int x = 0; x < 4; ++x) XPutPixel(image, x, y, 0x010101u * (x + 4 * y));
  }
  // Only columns 38 and 39 of the target lie in the pixmap. Row 13 would come from image row 4,
  // one past the last.
  EXPECT_EQ(XPutImage(d_, p_, gc_, image, 1, 1, 38, 10, 4, 4), 1);
  EXPECT_EQ(at(38, 10), 0x050505u);  // image (1, 1)
  EXPECT_EQ(at(39, 11), 0x0A0A0Au);  // image (2, 2)
  EXPECT_EQ(at(38, 13), 0u);         // beyond the image: 0
  XRectangle r{0, 0, 1, 1};
  XSetClipRectangles(d_, gc_, 0, 20, &r, 1, Unsorted);
  EXPECT_EQ(XPutImage(d_, p_, gc_, image, 0, 0, 0, 20, 4, 4), 1);
  EXPECT_EQ(at(0, 20), 0u);
  EXPECT_EQ(at(1, 20), kWhite);
  XSetClipMask(d_, gc_, None);
  // A shallow copy: clearing its data pointer leaves the original's in place for XDestroyImage to
  // free.
  XImage empty = *image;
  empty.data = nullptr;
  EXPECT_EQ(XPutImage(d_, p_, gc_, &empty, 0, 0, 0, 0, 1, 1), 0);
  XDestroyImage(image);
}

TEST_F(DrawTest, TextLandsOnTheBaselineInTheForeground) {
  XFontStruct* font = XLoadQueryFont(d_, "-misc-fixed-bold-r-normal--20-*");
  ASSERT_NE(font, nullptr);
  XSetFont(d_, gc_, font->fid);
  // Red occurs nowhere else in this test, so a painted text background would show up in the count
  // below.
  XSetBackground(d_, gc_, 0xFF0000);
  EXPECT_EQ(XDrawImageString(d_, p_, gc_, 2, 30, "HH", 2), 1);
  const std::vector<int> b = box(kInk);
  EXPECT_GE(b[0], 2);
  EXPECT_LE(b[2], 2 + XTextWidth(font, "HH", 2));
  EXPECT_LE(b[3], 30);  // no descender below the baseline
  EXPECT_GE(b[1], 30 - font->ascent);
  EXPECT_EQ(count(0xFF0000), 0);  // no background box
  // Empty text still returns 1: the result says that the drawable and GC were found, not that
  // something was drawn.
  EXPECT_EQ(XDrawString(d_, p_, gc_, 0, 10, "", 0), 1);
  XFreeFont(d_, font);
}

}  // namespace
