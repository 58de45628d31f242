// Applying a GC to a drawable for one request, with the process-wide pen,
// brush and clip-region caches that keep warm redraws from creating GDI
// objects.
#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include "backend_win32/gc.h"

namespace vtx {

namespace {

// A GC's drawing state is put into a drawable's DC for one request and partly taken out
// afterwards. Applied's constructor finds or creates each GDI object, then compares it with
// target.selected, the record of what the DC holds, to skip needless GDI calls. The caches never
// drop an entry: once one is full, a new object belongs to the Applied that made it and is deleted
// by its destructor. Clip masks are turned into regions keyed by the mask's generation, which
// every request on a drawable raises.
constexpr size_t kPenCap = 4096;
constexpr size_t kBrushCap = 4096;
constexpr size_t kClipCap = 1024;

struct PenKey {
  unsigned long pixel;
  int width;
  DWORD style;
  bool operator<(const PenKey& o) const {
    return std::tie(pixel, width, style) < std::tie(o.pixel, o.width, o.style);
  }
};

// The origin is part of the key because the cached region is already shifted by it. The generation
// makes a mask that was drawn on again miss its old region.
struct ClipKey {
  Pixmap mask;
  uint32_t generation;
  int ox, oy;
  bool operator<(const ClipKey& o) const {
    return std::tie(mask, generation, ox, oy) <
           std::tie(o.mask, o.generation, o.ox, o.oy);
  }
};

std::map<PenKey, HPEN> g_pen_cache;
std::map<unsigned long, HBRUSH> g_brush_cache;
std::map<ClipKey, HRGN> g_clip_cache;

DWORD pen_style(const _XGC& gc) {
  DWORD style = gc.line_style == LineOnOffDash || gc.line_style == LineDoubleDash
                    ? PS_DASH
                    : PS_SOLID;
  switch (gc.cap_style) {
    case CapRound: style |= PS_ENDCAP_ROUND; break;
    case CapProjecting: style |= PS_ENDCAP_SQUARE; break;
    default: style |= PS_ENDCAP_FLAT; break;
  }
  switch (gc.join_style) {
    case JoinRound: style |= PS_JOIN_ROUND; break;
    case JoinBevel: style |= PS_JOIN_BEVEL; break;
    default: style |= PS_JOIN_MITER; break;
  }
  return style;
}

HPEN make_pen(unsigned long pixel, int width, DWORD style) {
  const COLORREF colour = colorref(pixel);
  // Plain one-pixel lines take a simple pen. The rest need a geometric pen, the kind that honours
  // caps and joins and can be both wide and dashed.
  if (width == 1 && style == (PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER)) {
    return CreatePen(PS_SOLID, 1, colour);
  }
  LOGBRUSH brush{BS_SOLID, colour, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | style, static_cast<DWORD>(width),
                          &brush, 0, nullptr);
  // If the geometric pen fails, a solid one of the same width is used, without the dashes, caps
  // and joins asked for.
  return pen != nullptr ? pen : CreatePen(PS_SOLID, width, colour);
}

// The region of a clip mask's non-zero words, built from runs per row;
// null (no clipping) when the mask names no drawable with a back buffer.
HRGN mask_region(Pixmap mask, int ox, int oy) {
  DrawableImpl* m = find_buffer(mask);
  if (m == nullptr) return nullptr;
  // GDI batches its drawing, so pending output must reach the bitmap before its pixels are read
  // directly.
  GdiFlush();
  std::vector<RECT> runs;
  for (int y = 0; y < m->height; ++y) {
    const uint32_t* row = m->pixels + static_cast<size_t>(y) * m->width;
    for (int x = 0; x < m->width;) {
      if (row[x] == 0) {
        ++x;
        continue;
      }
      const int x1 = x;
      while (x < m->width && row[x] != 0) ++x;
      // Right and bottom are exclusive. With origin (10, 20), a run over x = 1 and 2 in row 2
      // gives {11, 22, 13, 23}.
      runs.push_back(RECT{x1 + ox, y + oy, x + ox, y + oy + 1});
    }
  }
  // An all-zero mask yields an empty region, which hides all drawing, unlike null, which means no
  // clipping.
  return region_of(runs);
}

}  // namespace

HRGN region_of(const std::vector<RECT>& rects) {
  // One block holds the header with the rectangles right behind it, the layout ExtCreateRegion
  // reads.
  std::vector<char> buf(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  RECT bound{0, 0, 0, 0};
  // UnionRect ignores empty rectangles, so the zero start value does not pull the bounds to the
  // origin.
  for (const RECT& r : rects) UnionRect(&bound, &bound, &r);
  data->rdh.rcBound = bound;
  if (!rects.empty()) {
    std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
  }
  HRGN rgn = ExtCreateRegion(nullptr, static_cast<DWORD>(buf.size()), data);
  return rgn != nullptr ? rgn : CreateRectRgn(0, 0, 0, 0);
}

Applied::Applied(DrawableImpl& target, const _XGC& gc, bool outline)
    : target_(target), dc_(target.dc) {
  const DWORD style = pen_style(gc);
  // Width 0 draws as 1, and so both share one cached pen.
  const int width = std::max(gc.line_width, 1);
  const PenKey pk{gc.foreground, width, style};
  HPEN pen = nullptr;
  auto pit = g_pen_cache.find(pk);
  if (pit != g_pen_cache.end()) {
    pen = pit->second;
  } else {
    pen = make_pen(gc.foreground, width, style);
    if (pen != nullptr && g_pen_cache.size() < kPenCap) {
      g_pen_cache.emplace(pk, pen);
    } else {
      own_pen_ = pen;
    }
  }

  HBRUSH brush = nullptr;
  if (outline) {
    // A stock object belongs to the system, so it is neither cached nor recorded as owned.
    brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  } else {
    auto bit = g_brush_cache.find(gc.foreground);
    if (bit != g_brush_cache.end()) {
      brush = bit->second;
    } else {
      brush = CreateSolidBrush(colorref(gc.foreground));
      if (brush != nullptr && g_brush_cache.size() < kBrushCap) {
        g_brush_cache.emplace(gc.foreground, brush);
      } else {
        own_brush_ = brush;
      }
    }
  }

  DrawableImpl::Selected& now = target.selected;
  if (pen != nullptr && pen != now.pen) {
    SelectObject(dc_, pen);
    now.pen = pen;
  }
  if (brush != nullptr && brush != now.brush) {
    SelectObject(dc_, brush);
    now.brush = brush;
  }
  // CLR_INVALID marks a DC whose text colour was never set here, so the background mode is set
  // once. This must come before now.text is overwritten below.
  if (now.text == CLR_INVALID) SetBkMode(dc_, TRANSPARENT);
  if (colorref(gc.foreground) != now.text) {
    now.text = colorref(gc.foreground);
    SetTextColor(dc_, now.text);
  }
  if (colorref(gc.background) != now.back) {
    now.back = colorref(gc.background);
    SetBkColor(dc_, now.back);
  }
  // An unknown font id gives null, and the DC then keeps the font it has.
  if (HFONT font = font_handle(gc.font); font != nullptr && font != now.font) {
    SelectObject(dc_, font);
    now.font = font;
  }

  if (gc.clip_mask != 0) {
    const ClipKey ck{gc.clip_mask,
                     find_drawable(gc.clip_mask) != nullptr
                         ? find_drawable(gc.clip_mask)->generation
                         : 0,
                     gc.clip_x_origin, gc.clip_y_origin};
    auto cit = g_clip_cache.find(ck);
    if (cit != g_clip_cache.end()) {
      region_ = cit->second;
    } else {
      region_ = mask_region(gc.clip_mask, gc.clip_x_origin, gc.clip_y_origin);
      if (region_ != nullptr && g_clip_cache.size() < kClipCap) {
        g_clip_cache.emplace(ck, region_);
      } else {
        own_region_ = region_ != nullptr;
      }
    }
  } else if (gc.clip_rects_on) {
    std::vector<RECT> rects;
    rects.reserve(gc.clip_rects.size());
    for (const XRectangle& r : gc.clip_rects) {
      const int x = r.x + gc.clip_x_origin;
      const int y = r.y + gc.clip_y_origin;
      // Empty rectangles are skipped. If none are left, the region stays empty and nothing is
      // drawn, since the clip list is still on.
      if (r.width == 0 || r.height == 0) continue;
      rects.push_back(RECT{x, y, x + r.width, y + r.height});
    }
    // Overlapping rectangles are combined one by one: a region's rectangle
    // list must not overlap.
    region_ = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : rects) {
      HRGN one = CreateRectRgnIndirect(&r);
      CombineRgn(region_, region_, one, RGN_OR);
      DeleteObject(one);
    }
    own_region_ = true;
  }
  if (region_ != nullptr) {
    SelectClipRgn(dc_, region_);
    now.clipped = true;
  }

  // Each request counts as a change to the target, so regions cached from it as a clip mask are no
  // longer found.
  ++target.generation;

  int rop = R2_COPYPEN;
  switch (gc.function) {
    case GXclear: rop = R2_BLACK; break;
    case GXnoop: rop = R2_NOP; break;
    case GXxor: rop = R2_XORPEN; break;
    case GXinvert: rop = R2_NOT; break;
    case GXset: rop = R2_WHITE; break;
    // Functions without a case here draw as a plain copy.
    default: break;
  }
  if (rop != now.rop) {
    SetROP2(dc_, rop);
    now.rop = rop;
  }
}

Applied::~Applied() {
  if (region_ != nullptr) {
    // GDI keeps its own copy of a selected clip region, so region_ itself can stay in the cache or
    // be deleted below.
    SelectClipRgn(dc_, nullptr);
    target_.selected.clipped = false;
  }
  if (own_region_) DeleteObject(region_);
  // An object no cache keeps is taken out of the DC before it is deleted.
  if (own_pen_ != nullptr) {
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    // Clearing the record makes the next request select its pen again, even if GDI reuses the
    // deleted handle's value.
    target_.selected.pen = nullptr;
    DeleteObject(own_pen_);
  }
  if (own_brush_ != nullptr) {
    SelectObject(dc_, GetStockObject(NULL_BRUSH));
    target_.selected.brush = nullptr;
    DeleteObject(own_brush_);
  }
}

}  // namespace vtx
