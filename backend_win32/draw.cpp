// The drawing requests: each applies its GC to the drawable's back buffer
// and draws there with GDI. Nothing reaches the screen until the window is
// presented.
#include <algorithm>
#include <cmath>
#include <string>

#include "backend_win32/gc.h"

using namespace vtx;

namespace {

constexpr int kFullTurn = 360 * 64;

// Runs `draw(drawable, gc, dc)` with the GC applied; 0 for an unknown
// drawable, one without a back buffer, or no GC at all.
template <typename Draw>
int with_gc(Drawable dr, GC gc, bool outline, Draw draw) {
  Lock lock(mu());
  DrawableImpl* d = find_buffer(dr);
  _XGC* g = resolve_gc(gc);
  if (d == nullptr || g == nullptr) return 0;
  Applied applied(*d, *g, outline);
  draw(*d, *g, applied.dc());
  return 1;
}

// Marks the box of inclusive corners, grown by a pen's reach, as changed.
void touch(DrawableImpl& d, int x1, int y1, int x2, int y2, int pen) {
  const int pad = std::max(pen, 1) + 1;
  add_damage(d, RECT{std::min(x1, x2) - pad, std::min(y1, y2) - pad,
                     std::max(x1, x2) + pad + 1, std::max(y1, y2) + pad + 1});
}

void touch_points(DrawableImpl& d, const std::vector<POINT>& pts, int pen) {
  if (pts.empty()) return;
  LONG x1 = pts[0].x, y1 = pts[0].y, x2 = x1, y2 = y1;
  for (const POINT& p : pts) {
    x1 = std::min(x1, p.x);
    y1 = std::min(y1, p.y);
    x2 = std::max(x2, p.x);
    y2 = std::max(y2, p.y);
  }
  touch(d, x1, y1, x2, y2, pen);
}

// The points as absolute coordinates (CoordModePrevious: each point after
// the first relative to the one before).
std::vector<POINT> absolute(const XPoint* points, int n, int mode) {
  std::vector<POINT> out;
  if (points == nullptr || n <= 0) return out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    POINT p{points[i].x, points[i].y};
    if (mode == CoordModePrevious && i > 0) {
      p.x += out.back().x;
      p.y += out.back().y;
    }
    out.push_back(p);
  }
  return out;
}

// Sets one pixel to the foreground, whatever the GC function (some GDIs
// apply the raster operation to single pixels too).
void plain_pixel(HDC dc, const _XGC& g, int x, int y) {
  const int rop = SetROP2(dc, R2_COPYPEN);
  SetPixelV(dc, x, y, colorref(g.foreground));
  SetROP2(dc, rop);
}

void set_pixel(DrawableImpl& d, const _XGC& g, HDC dc, int x, int y) {
  plain_pixel(dc, g, x, y);
  touch(d, x, y, x, y, 0);
}

// Arcs and solid wide lines are scan-converted here rather than by GDI,
// whose pies, arcs and geometric pens cover other pixels than X's: a face's
// corners would show specks of the background or holes in the outline, and
// a check mark would come out bolder. A pixel belongs to a shape when its
// centre (the pixel's own coordinates) lies inside it, or on its edge with
// the inside just to the right or, on a level edge, just below. A filled
// arc is the box's ellipse cut to its pie slice or chord; an outline is the
// band between the ellipses half a line width outside and inside the box's
// one, cut to the slice, so its ends are butt ends whatever the cap style
// (dashes do not apply to arcs either). A wide line is the rectangle along
// it, as wide as the line.

constexpr int kQuarterTurn = 90 * 64;

// Pixels x1 <= x < x2 of one row.
struct Span {
  int x1, x2;
  bool operator==(const Span&) const = default;
};

// The pixels of row y inside the ellipse with centre cx, cy and half-axes
// a, b; empty when none.
Span ellipse_row(double cx, double cy, double a, double b, int y) {
  if (a <= 0 || b <= 0) return {0, 0};
  const double dy = y - cy;
  const double dx2 = a * a * (b * b - dy * dy) / (b * b);
  if (dx2 < 0) return {0, 0};
  if (dx2 == 0) {  // the top or bottom point: in when the inside is below
    const int x = static_cast<int>(cx);
    return dy < 0 && x == cx ? Span{x, x + 1} : Span{0, 0};
  }
  const double dx = std::sqrt(dx2);
  return {static_cast<int>(std::ceil(cx - dx)),
          static_cast<int>(std::ceil(cx + dx))};
}

bool contains(const Span& s, int x) { return s.x1 <= x && x < s.x2; }

// A point or a direction, v upwards.
struct Vec {
  double u, v;
};

// From the centre towards the box's ellipse at angle a (64ths of a degree,
// counter-clockwise from three o'clock); exact on the axes.
Vec ray_at(int a, int w, int h) {
  static constexpr double kAxes[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  const int turn = (a % kFullTurn + kFullTurn) % kFullTurn;
  double c, s;
  if (turn % kQuarterTurn == 0) {
    c = kAxes[turn / kQuarterTurn][0];
    s = kAxes[turn / kQuarterTurn][1];
  } else {
    const double rad = a / 64.0 * 3.14159265358979323846 / 180.0;
    c = std::cos(rad);
    s = std::sin(rad);
  }
  return {c * w / 2.0, s * h / 2.0};
}

// Whether the point u, v lies counter-clockwise of the line through the
// origin along d; a point on the line counts as the point just right of it
// (just below it, when the line is level).
bool ccw_of(const Vec& d, double u, double v) {
  const double cross = d.u * v - d.v * u;
  if (cross != 0) return cross > 0;
  if (d.v != 0) return d.v < 0;
  return d.u < 0;
}

// Which pixels of the ellipse (or band) an arc keeps: all of them for a
// full turn, else those in its pie slice or on its side of the chord.
struct Cut {
  bool full;
  bool chord;
  bool wide;  // a slice of more than half a turn
  Vec start, end;

  bool keeps(double u, double v) const {
    if (full) return true;
    if (chord) {
      return !ccw_of(Vec{end.u - start.u, end.v - start.v}, u - start.u,
                     v - start.v);
    }
    const bool after_start = ccw_of(start, u, v);
    const bool before_end = !ccw_of(end, u, v);
    return wide ? after_start || before_end : after_start && before_end;
  }
};

// The block-transfer raster operation that paints the selected brush as
// the device context's mix mode paints the pen.
DWORD brush_rop(HDC dc) {
  switch (GetROP2(dc)) {
    case R2_BLACK: return BLACKNESS;
    case R2_WHITE: return WHITENESS;
    case R2_NOT: return DSTINVERT;
    case R2_XORPEN: return PATINVERT;
    case R2_NOP: return 0x00AA0029;  // the destination unchanged
    default: return PATCOPY;
  }
}

// Paints with the selected brush the pixels x of rows top to bottom that
// lie in row(y) and that keep(x, y) accepts; row(y) is asked before keep
// for that row's pixels. Rows with the same runs go out as one rectangle
// each. A plain copy without a clip region writes the foreground's words
// straight into the buffer: a small shape's few rectangles cost more as
// GDI calls than as stores.
template <typename Row, typename Keep>
void paint_rows(DrawableImpl& d, const _XGC& g, HDC dc, int top, int bottom,
                Row row, Keep keep) {
  const DWORD rop = brush_rop(dc);
  const bool direct = rop == PATCOPY && !d.selected.clipped;
  if (direct) GdiFlush();  // GDI may still be writing into the buffer
  auto paint = [&](const Span& s, int y1, int y2) {
    if (!direct) {
      PatBlt(dc, s.x1, y1, s.x2 - s.x1, y2 - y1, rop);
      return;
    }
    const int x1 = std::max(s.x1, 0), x2 = std::min(s.x2, d.width);
    if (x1 >= x2) return;
    const uint32_t word = static_cast<uint32_t>(g.foreground) & 0xFFFFFF;
    for (int y = std::max(y1, 0); y < std::min(y2, d.height); ++y) {
      uint32_t* p = d.pixels + static_cast<size_t>(y) * d.width;
      std::fill(p + x1, p + x2, word);
    }
  };
  std::vector<Span> runs, held;
  int held_from = top;
  for (int y = top; y <= bottom + 1; ++y) {
    runs.clear();
    const Span candidates = y <= bottom ? row(y) : Span{0, 0};
    for (int x = candidates.x1; x < candidates.x2; ++x) {
      if (!keep(x, y)) continue;
      if (!runs.empty() && runs.back().x2 == x) {
        ++runs.back().x2;
      } else {
        runs.push_back(Span{x, x + 1});
      }
    }
    if (runs == held) continue;
    for (const Span& s : held) paint(s, held_from, y);
    std::swap(runs, held);
    held_from = y;
  }
}

// A solid line wider than a pixel: the rectangle along it from end to end
// (half the width beyond each end with projecting caps), the width across.
void wide_line(DrawableImpl& d, const _XGC& g, HDC dc, int x1, int y1,
               int x2, int y2) {
  const double len = std::hypot(x2 - x1, y2 - y1);
  if (len == 0) return;
  const double half = g.line_width / 2.0;
  const double reach = g.cap_style == CapProjecting ? half : 0;
  const Vec along{(x2 - x1) / len, (y1 - y2) / len};
  const Vec across{-along.v * half, along.u * half};
  const Vec a{x1 - along.u * reach, -y1 - along.v * reach};
  const Vec b{x2 + along.u * reach, -y2 + along.v * reach};
  // Counter-clockwise: across points to the left of the line's direction.
  const Vec corners[4] = {{a.u - across.u, a.v - across.v},
                          {b.u - across.u, b.v - across.v},
                          {b.u + across.u, b.v + across.v},
                          {a.u + across.u, a.v + across.v}};
  double left = corners[0].u, right = left, low = corners[0].v, high = low;
  for (const Vec& c : corners) {
    left = std::min(left, c.u);
    right = std::max(right, c.u);
    low = std::min(low, c.v);
    high = std::max(high, c.v);
  }
  const Span columns{static_cast<int>(std::floor(left)),
                     static_cast<int>(std::ceil(right)) + 1};
  paint_rows(
      d, g, dc, static_cast<int>(std::floor(-high)),
      static_cast<int>(std::ceil(-low)), [&](int) { return columns; },
      [&](int x, int y) {
        for (int k = 0; k < 4; ++k) {
          const Vec& from = corners[k];
          const Vec& to = corners[(k + 1) % 4];
          if (!ccw_of(Vec{to.u - from.u, to.v - from.v}, x - from.u,
                      -y - from.v)) {
            return false;
          }
        }
        return true;
      });
}

void line(DrawableImpl& d, const _XGC& g, HDC dc, int x1, int y1, int x2,
          int y2) {
  if (g.line_width > 1 && g.line_style == LineSolid &&
      g.cap_style != CapRound) {
    wide_line(d, g, dc, x1, y1, x2, y2);
  } else {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
  }
  plain_pixel(dc, g, x2, y2);
  touch(d, x1, y1, x2, y2, g.line_width);
}

// An outline covers the box's ellipse, x to x + w inclusive, widened by
// the line width; a filled arc covers what lies inside that ellipse, w by h
// pixels, as X fills it. Both are painted with the foreground brush, a run
// of rows with the same spans at a time.
void arc(DrawableImpl& d, const _XGC& g, HDC dc, const XArc& a, bool fill) {
  const int w = a.width, h = a.height;
  const double cx = a.x + w / 2.0, cy = a.y + h / 2.0;
  const double half = fill ? 0 : std::max(g.line_width, 1) / 2.0;
  const int sweep = std::min(std::abs(static_cast<int>(a.angle2)), kFullTurn);
  const int from = a.angle2 < 0 ? a.angle1 + a.angle2 : a.angle1;
  const Cut cut{sweep >= kFullTurn, fill && g.arc_mode == ArcChord,
                sweep > kFullTurn / 2, ray_at(from, w, h),
                ray_at(from + sweep, w, h)};
  Span inner{0, 0};  // the band's hole in the row being painted
  paint_rows(
      d, g, dc, static_cast<int>(std::floor(cy - h / 2.0 - half)),
      static_cast<int>(std::ceil(cy + h / 2.0 + half)),
      [&](int y) {
        if (!fill) {
          inner = ellipse_row(cx, cy, w / 2.0 - half, h / 2.0 - half, y);
        }
        return ellipse_row(cx, cy, w / 2.0 + half, h / 2.0 + half, y);
      },
      [&](int x, int y) {
        return !contains(inner, x) && cut.keeps(x - cx, cy - y);
      });
  touch(d, a.x, a.y, a.x + w, a.y + h, g.line_width);
}

XArc make_arc(int x, int y, unsigned w, unsigned h, int angle1, int angle2) {
  // Angles beyond a short are a full turn or more either way.
  auto clamp = [](int v) { return static_cast<short>(std::clamp(v, -32768, 32767)); };
  return XArc{static_cast<short>(x), static_cast<short>(y),
              static_cast<unsigned short>(w), static_cast<unsigned short>(h),
              clamp(angle1), clamp(angle2)};
}

int draw_wide(Drawable dr, GC gc, int x, int y, const std::wstring& wide) {
  return with_gc(dr, gc, false, [&](DrawableImpl& d, const _XGC&, HDC dc) {
    if (wide.empty()) return;
    SetTextAlign(dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
    const int n = static_cast<int>(wide.size());
    ExtTextOutW(dc, x, y, 0, nullptr, wide.c_str(), static_cast<UINT>(n),
                nullptr);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), n, &size);
    touch(d, x - size.cy, y - size.cy, x + size.cx + size.cy, y + size.cy, 1);
  });
}

int draw_text(Drawable dr, GC gc, int x, int y, const char* text, int length) {
  return draw_wide(dr, gc, x, y,
                   length > 0 ? widen(text, length) : std::wstring());
}

}  // namespace

extern "C" {

int XDrawPoint(Display*, Drawable dr, GC gc, int x, int y) {
  return with_gc(dr, gc, false, [&](DrawableImpl& d, const _XGC& g, HDC dc) {
    set_pixel(d, g, dc, x, y);
  });
}

int XDrawPoints(Display*, Drawable dr, GC gc, XPoint* points, int n,
                int mode) {
  return with_gc(dr, gc, false, [&](DrawableImpl& d, const _XGC& g, HDC dc) {
    for (const POINT& p : absolute(points, n, mode)) {
      set_pixel(d, g, dc, p.x, p.y);
    }
  });
}

int XDrawLine(Display*, Drawable dr, GC gc, int x1, int y1, int x2, int y2) {
  return with_gc(dr, gc, false, [&](DrawableImpl& d, const _XGC& g, HDC dc) {
    line(d, g, dc, x1, y1, x2, y2);
  });
}

int XDrawSegments(Display*, Drawable dr, GC gc, XSegment* segments, int n) {
  if (segments == nullptr) return 0;
  with_gc(dr, gc, false, [&](DrawableImpl& d, const _XGC& g, HDC dc) {
    for (int i = 0; i < n; ++i) {
      const XSegment& s = segments[i];
      line(d, g, dc, s.x1, s.y1, s.x2, s.y2);
    }
  });
  return 1;
}

int XDrawLines(Display*, Drawable dr, GC gc, XPoint* points, int n,
               int mode) {
  return with_gc(dr, gc, false, [&](DrawableImpl& d, const _XGC& g, HDC dc) {
    if (n < 2) return;
    const std::vector<POINT> pts = absolute(points, n, mode);
    Polyline(dc, pts.data(), n);
    plain_pixel(dc, g, pts.back().x, pts.back().y);
    touch_points(d, pts, g.line_width);
  });
}

int XDrawRectangle(Display*, Drawable dr, GC gc, int x, int y,
                   unsigned int width, unsigned int height) {
  return with_gc(dr, gc, true, [&](DrawableImpl& d, const _XGC& g, HDC dc) {
    const int x2 = x + static_cast<int>(width) + 1;
    const int y2 = y + static_cast<int>(height) + 1;
    Rectangle(dc, x, y, x2, y2);
    touch(d, x, y, x2, y2, g.line_width);
  });
}

int XDrawRectangles(Display* display, Drawable dr, GC gc, XRectangle* rects,
                    int n) {
  Lock lock(mu());
  if (find_buffer(dr) == nullptr || resolve_gc(gc) == nullptr) return 0;
  for (int i = 0; rects != nullptr && i < n; ++i) {
    XDrawRectangle(display, dr, gc, rects[i].x, rects[i].y, rects[i].width,
                   rects[i].height);
  }
  return 1;
}

int XFillRectangle(Display*, Drawable dr, GC gc, int x, int y,
                   unsigned int width, unsigned int height) {
  return with_gc(dr, gc, false, [&](DrawableImpl& d, const _XGC&, HDC dc) {
    const RECT r{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
    FillRect(dc, &r, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
    add_damage(d, r);
  });
}

int XFillRectangles(Display* display, Drawable dr, GC gc, XRectangle* rects,
                    int n) {
  Lock lock(mu());
  if (find_buffer(dr) == nullptr || resolve_gc(gc) == nullptr) return 0;
  for (int i = 0; rects != nullptr && i < n; ++i) {
    XFillRectangle(display, dr, gc, rects[i].x, rects[i].y, rects[i].width,
                   rects[i].height);
  }
  return 1;
}

int XDrawArc(Display*, Drawable dr, GC gc, int x, int y, unsigned int width,
             unsigned int height, int angle1, int angle2) {
  const XArc a = make_arc(x, y, width, height, angle1, angle2);
  // An outline too is painted with the brush (see arc()).
  return with_gc(dr, gc, false, [&](DrawableImpl& d, const _XGC& g, HDC dc) {
    arc(d, g, dc, a, false);
  });
}

int XDrawArcs(Display*, Drawable dr, GC gc, XArc* arcs, int n) {
  if (arcs == nullptr) return 0;
  with_gc(dr, gc, false, [&](DrawableImpl& d, const _XGC& g, HDC dc) {
    for (int i = 0; i < n; ++i) arc(d, g, dc, arcs[i], false);
  });
  return 1;
}

int XFillArc(Display*, Drawable dr, GC gc, int x, int y, unsigned int width,
             unsigned int height, int angle1, int angle2) {
  const XArc a = make_arc(x, y, width, height, angle1, angle2);
  return with_gc(dr, gc, false, [&](DrawableImpl& d, const _XGC& g, HDC dc) {
    arc(d, g, dc, a, true);
  });
}

int XFillArcs(Display*, Drawable dr, GC gc, XArc* arcs, int n) {
  if (arcs == nullptr) return 0;
  with_gc(dr, gc, false, [&](DrawableImpl& d, const _XGC& g, HDC dc) {
    for (int i = 0; i < n; ++i) arc(d, g, dc, arcs[i], true);
  });
  return 1;
}

int XFillPolygon(Display*, Drawable dr, GC gc, XPoint* points, int n, int,
                 int mode) {
  return with_gc(dr, gc, false, [&](DrawableImpl& d, const _XGC& g, HDC dc) {
    if (n < 3) return;
    const std::vector<POINT> pts = absolute(points, n, mode);
    SetPolyFillMode(dc, ALTERNATE);
    Polygon(dc, pts.data(), n);
    touch_points(d, pts, g.line_width);
  });
}

int XDrawString(Display*, Drawable dr, GC gc, int x, int y, const char* text,
                int length) {
  return draw_text(dr, gc, x, y, text, length);
}

int XDrawString16(Display*, Drawable dr, GC gc, int x, int y,
                  const XChar2b* text, int length) {
  std::wstring wide;
  if (text != nullptr && length > 0) {
    wide.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
      wide += static_cast<wchar_t>((text[i].byte1 << 8) | text[i].byte2);
    }
  }
  return draw_wide(dr, gc, x, y, wide);
}

int XDrawImageString(Display*, Drawable dr, GC gc, int x, int y,
                     const char* text, int length) {
  return draw_text(dr, gc, x, y, text, length);
}

int XCopyArea(Display*, Drawable src, Drawable dest, GC gc, int src_x,
              int src_y, unsigned int width, unsigned int height, int dest_x,
              int dest_y) {
  Lock lock(mu());
  DrawableImpl* s = find_buffer(src);
  if (s == nullptr) return 0;
  return with_gc(dest, gc, false, [&](DrawableImpl& d, const _XGC&, HDC dc) {
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    BitBlt(dc, dest_x, dest_y, w, h, s->dc, src_x, src_y, SRCCOPY);
    add_damage(d, RECT{dest_x, dest_y, dest_x + w, dest_y + h});
  });
}

}  // extern "C"
