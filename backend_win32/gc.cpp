// Graphics-context records: created, changed and freed; all of them owned
// by g_gcs.
#include <algorithm>
#include <memory>

#include "backend_win32/gc.h"

namespace vtx {

namespace {

// Owns the graphics contexts through unique_ptr, so the plain pointers handed out as GCs stay
// valid when the vector grows. The functions here only record values; GDI objects are made from a
// record when something is drawn. XCreateGC fills a new record through XChangeGC, and the XSet
// functions write one field or group each. Clipping is either a mask or a rectangle list, and
// clip_rects_on tells whether the list counts.
std::vector<std::unique_ptr<_XGC>> g_gcs;

}  // namespace

// Takes no lock and does not look the pointer up in g_gcs, so a caller must hold the mutex and
// pass a GC that has not been freed.
_XGC* resolve_gc(GC gc) {
  if (gc != nullptr) return gc;
  return g_display != nullptr ? g_display->default_gc : nullptr;
}

void free_all_gcs() { g_gcs.clear(); }

}  // namespace vtx

using namespace vtx;

extern "C" {

GC XCreateGC(Display* display, Drawable, unsigned long valuemask,
             XGCValues* values) {
  Lock lock(mu());
  g_gcs.push_back(std::make_unique<_XGC>());
  GC gc = g_gcs.back().get();
  if (valuemask != 0 && values != nullptr) {
    // Locks the mutex a second time on this thread, which works because it is recursive.
    XChangeGC(display, gc, valuemask, values);
  }
  return gc;
}

int XChangeGC(Display*, GC gc, unsigned long mask, XGCValues* v) {
  Lock lock(mu());
  if (gc == nullptr || v == nullptr) return 0;
  // Only members whose bit is set are read from v, so the caller may leave the others
  // uninitialised.
  if (mask & GCFunction) gc->function = v->function;
  if (mask & GCForeground) gc->foreground = v->foreground;
  if (mask & GCBackground) gc->background = v->background;
  if (mask & GCLineWidth) gc->line_width = v->line_width;
  if (mask & GCLineStyle) gc->line_style = v->line_style;
  if (mask & GCCapStyle) gc->cap_style = v->cap_style;
  if (mask & GCJoinStyle) gc->join_style = v->join_style;
  if (mask & GCFont) gc->font = v->font;
  if (mask & GCClipXOrigin) gc->clip_x_origin = v->clip_x_origin;
  if (mask & GCClipYOrigin) gc->clip_y_origin = v->clip_y_origin;
  if (mask & GCClipMask) {
    gc->clip_mask = v->clip_mask;
    // The two kinds of clip exclude each other: a new mask, even 0, turns the rectangles off.
    gc->clip_rects_on = false;
  }
  if (mask & GCArcMode) gc->arc_mode = v->arc_mode;
  return 1;
}

// Reads back the fields this backend keeps; the others read as 0.
Status XGetGCValues(Display*, GC gc, unsigned long mask, XGCValues* v) {
  Lock lock(mu());
  if (gc == nullptr || v == nullptr) return 0;
  if (mask & GCFunction) v->function = gc->function;
  if (mask & GCForeground) v->foreground = gc->foreground;
  if (mask & GCBackground) v->background = gc->background;
  if (mask & GCLineWidth) v->line_width = gc->line_width;
  if (mask & GCLineStyle) v->line_style = gc->line_style;
  if (mask & GCCapStyle) v->cap_style = gc->cap_style;
  if (mask & GCJoinStyle) v->join_style = gc->join_style;
  if (mask & GCFont) v->font = gc->font;
  if (mask & GCClipXOrigin) v->clip_x_origin = gc->clip_x_origin;
  if (mask & GCClipYOrigin) v->clip_y_origin = gc->clip_y_origin;
  if (mask & GCArcMode) v->arc_mode = gc->arc_mode;
  return 1;
}

int XFreeGC(Display*, GC gc) {
  Lock lock(mu());
  // Compares addresses only, so a pointer that is not in the list gives 0 without being read.
  auto it = std::find_if(g_gcs.begin(), g_gcs.end(),
                         [gc](const auto& p) { return p.get() == gc; });
  if (it == g_gcs.end()) return 0;
  // Cleared before the record is deleted, or resolve_gc would go on returning a dangling pointer.
  if (g_display != nullptr && g_display->default_gc == gc) {
    g_display->default_gc = nullptr;
  }
  g_gcs.erase(it);
  return 1;
}

int XSetForeground(Display*, GC gc, unsigned long foreground) {
  Lock lock(mu());
  // A null GC is ignored here; the default GC does not take its place as it does in resolve_gc.
  if (gc != nullptr) gc->foreground = foreground;
  return 1;
}

int XSetBackground(Display*, GC gc, unsigned long background) {
  Lock lock(mu());
  if (gc != nullptr) gc->background = background;
  return 1;
}

int XSetFont(Display*, GC gc, Font font) {
  Lock lock(mu());
  if (gc != nullptr) gc->font = font;
  return 1;
}

int XSetFunction(Display*, GC gc, int function) {
  Lock lock(mu());
  if (gc != nullptr) gc->function = function;
  return 1;
}

int XSetLineAttributes(Display*, GC gc, unsigned int line_width,
                       int line_style, int cap_style, int join_style) {
  Lock lock(mu());
  if (gc == nullptr) return 1;
  gc->line_width = static_cast<int>(line_width);
  gc->line_style = line_style;
  gc->cap_style = cap_style;
  gc->join_style = join_style;
  return 1;
}

int XSetClipMask(Display*, GC gc, Pixmap pixmap) {
  Lock lock(mu());
  if (gc == nullptr) return 1;
  // With 0 this removes all clipping, since the rectangles are switched off as well.
  gc->clip_mask = pixmap;
  gc->clip_rects_on = false;
  return 1;
}

int XSetClipOrigin(Display*, GC gc, int x, int y) {
  Lock lock(mu());
  if (gc == nullptr) return 1;
  gc->clip_x_origin = x;
  gc->clip_y_origin = y;
  return 1;
}

int XSetClipRectangles(Display*, GC gc, int x, int y, XRectangle* rectangles,
                       int n, int) {
  Lock lock(mu());
  if (gc == nullptr) return 1;
  gc->clip_x_origin = x;
  gc->clip_y_origin = y;
  gc->clip_mask = 0;
  gc->clip_rects.clear();
  if (rectangles != nullptr && n > 0) {
    // Copied, so the caller's array need not outlive the call.
    gc->clip_rects.assign(rectangles, rectangles + n);
  }
  // Set for an empty list too, which keeps "no rectangles" apart from "no clipping": XPutImage
  // then still takes its clipped path.
  gc->clip_rects_on = true;
  return 1;
}

}  // extern "C"
