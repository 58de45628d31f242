// Graphics contexts and how one is applied to a back buffer's device
// context for a drawing request. Internal to backend_win32/.
#pragma once

#include <vector>

#include "backend_win32/state.h"

struct _XGC {
  unsigned long foreground = 0;
  unsigned long background = 0xFFFFFF;
  int line_width = 1;
  int line_style = LineSolid;
  int cap_style = CapButt;
  int join_style = JoinMiter;
  int function = GXcopy;
  int arc_mode = ArcPieSlice;
  Font font = 0;
  Pixmap clip_mask = 0;
  int clip_x_origin = 0;
  int clip_y_origin = 0;
  std::vector<XRectangle> clip_rects;
  bool clip_rects_on = false;
};

namespace vtx {

// A GC selected into a drawable's DC for one request: pen, brush, colours,
// font, clip region and raster operation, each set only where it differs
// from what the DC holds (DrawableImpl::selected). The destructor takes the
// clip region out again and deletes the objects that no cache keeps; the
// rest stays selected for the next request.
class Applied {
 public:
  // `outline` shapes get the stock null brush.
  Applied(DrawableImpl& target, const _XGC& gc, bool outline);
  ~Applied();
  Applied(const Applied&) = delete;
  Applied& operator=(const Applied&) = delete;

  HDC dc() const { return dc_; }

 private:
  DrawableImpl& target_;
  HDC dc_;
  HPEN own_pen_ = nullptr;
  HBRUSH own_brush_ = nullptr;
  HRGN region_ = nullptr;
  bool own_region_ = false;
};

// The GC of a request: `gc`, or the display's default GC when null; null
// when there is neither.
_XGC* resolve_gc(GC gc);

// The union of non-overlapping rectangles as a region (never null).
HRGN region_of(const std::vector<RECT>& rects);

// A pixel value as a GDI colour (red and blue exchanged).
inline COLORREF colorref(unsigned long pixel) {
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

}  // namespace vtx
