// Windows: every X window is a top-level Win32 window of the one class,
// with a back buffer of its client size.
#include <algorithm>
#include <cstring>

#include "backend_win32/state.h"

using namespace vtx;

namespace {

// Creates, shows, moves, sizes and describes windows, each a DrawableImpl record that joins a
// Win32 window to a back buffer. Calls find the record by XID under the shared recursive mutex:
// those that act on the Win32 window go through live_window and skip a destroyed one, while those
// that only read or change the record use find_drawable. Clearing touches only the back buffer,
// whose content reaches the screen when it is presented. Sizes given by callers are client sizes,
// and outer_size turns them into the frame sizes Win32 expects.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;

}  // namespace

namespace vtx {

// AdjustWindowRectEx grows the rectangle outwards, so left and top can turn negative and the size
// is a difference: with 8 pixels of border per side, a width of 200 gives -8 to 208, or 216. The
// style must be the one the window is created with, or the client area comes out the wrong size.
SIZE outer_size(int width, int height) {
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, kStyle, FALSE, 0);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace vtx

namespace {


// The drawable of a window that still has its Win32 window, else null.
DrawableImpl* live_window(Window w) {
  DrawableImpl* d = find_drawable(w);
  return d != nullptr && d->is_window && d->hwnd != nullptr ? d : nullptr;
}

}  // namespace

extern "C" {

// The parent and the border arguments are ignored. Returns 0 when there is no display, or when the
// back buffer or the Win32 window cannot be made; the table is then left without a new entry.
Window XCreateSimpleWindow(Display* display, Window, int x, int y,
                           unsigned int width, unsigned int height,
                           unsigned int, unsigned long,
                           unsigned long background) {
  Lock lock(mu());
  // Opening the display also puts the root in position 0, so the first window after it gets XID 2.
  if (display == nullptr) XOpenDisplay(nullptr);
  if (g_display == nullptr) return 0;
  auto d = std::make_unique<DrawableImpl>();
  d->is_window = true;
  d->background = static_cast<uint32_t>(background & 0xFFFFFF);
  if (!make_dib(*d, static_cast<int>(width), static_cast<int>(height))) {
    return 0;
  }
  // Fills the buffer before the window can be shown, so that the first present already has the
  // background.
  fill_pixels(*d, 0, 0, d->width, d->height, d->background);
  const SIZE outer = outer_size(d->width, d->height);
  HWND hwnd = CreateWindowExW(0, window_class(), L"Vantor", kStyle, x, y,
                              outer.cx, outer.cy, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (hwnd == nullptr) {
    // DrawableImpl has no destructor, so dropping the record would leave its DC and bitmap
    // allocated.
    free_dib(*d);
    return 0;
  }
  d->hwnd = hwnd;
  g_drawables.push_back(std::move(d));
  // Read after the push: the new size is the record's position plus one, which is its XID.
  const Window id = static_cast<Window>(g_drawables.size());
  // Ties the XID to the Win32 window. Messages sent from within CreateWindowExW come before this
  // and find 0, which find_drawable turns into null.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(id));
  return id;
}

int XMapWindow(Display*, Window w) {
  Lock lock(mu());
  DrawableImpl* d = live_window(w);
  if (d == nullptr) return 0;
  // Set before ShowWindow, which can send messages to the window procedure before it returns, and
  // before present, which copies only to mapped windows.
  d->mapped = true;
  ShowWindow(d->hwnd, SW_SHOW);
  UpdateWindow(d->hwnd);
  // Copies the whole buffer, not just the damage: the newly shown client area may hold nothing of
  // what was presented earlier.
  present(*d, true);
  return 1;
}

// Hides the window but keeps its back buffer, so a later XMapWindow can show the content again.
int XUnmapWindow(Display*, Window w) {
  Lock lock(mu());
  DrawableImpl* d = live_window(w);
  if (d == nullptr) return 0;
  d->mapped = false;
  ShowWindow(d->hwnd, SW_HIDE);
  return 1;
}

int XDestroyWindow(Display*, Window w) {
  Lock lock(mu());
  DrawableImpl* d = find_drawable(w);
  if (d == nullptr) return 0;
  if (d->hwnd != nullptr) {
    HWND hwnd = d->hwnd;
    // Cleared first because DestroyWindow sends messages before it returns; calls made while
    // handling them already see the window as gone through live_window. A second XDestroyWindow
    // finds null here and does not destroy the handle twice.
    d->hwnd = nullptr;
    DestroyWindow(hwnd);
  }
  d->mapped = false;
  return 1;
}

int XStoreName(Display*, Window w, const char* name) {
  Lock lock(mu());
  DrawableImpl* d = live_window(w);
  // A null name converts to an empty string and so clears the title.
  if (d != nullptr) SetWindowTextW(d->hwnd, widen(name, -1).c_str());
  return 1;
}

// Replaces the whole mask rather than adding to it, so callers must pass every event they still
// want.
int XSelectInput(Display*, Window w, long event_mask) {
  Lock lock(mu());
  DrawableImpl* d = find_drawable(w);
  if (d != nullptr) d->event_mask = static_cast<uint32_t>(event_mask);
  return 1;
}

Status XSetWMProtocols(Display*, Window w, Atom* protocols, int count) {
  Lock lock(mu());
  DrawableImpl* d = find_drawable(w);
  if (d != nullptr && count > 0 && protocols != nullptr) {
    // The record has one protocol field, so the first atom is kept and the others are ignored. An
    // empty list leaves the earlier value.
    d->protocol = protocols[0];
  }
  return 1;
}

// Only the minimum size matters here: the window answers WM_GETMINMAXINFO
// with it.
void XSetWMNormalHints(Display*, Window w, XSizeHints* hints) {
  // Without PMinSize the minimum fields carry no meaning, so limits set earlier stay.
  if (hints == nullptr || (hints->flags & PMinSize) == 0) return;
  Lock lock(mu());
  DrawableImpl* d = find_drawable(w);
  if (d == nullptr) return;
  // Negative values become 0, which stands for no limit.
  d->min_width = std::max(0, hints->min_width);
  d->min_height = std::max(0, hints->min_height);
}

// Windows has no window-manager class to match a program to its menu
// entry (the taskbar goes by the executable), so the class is not kept.
int XSetClassHint(Display*, Window, XClassHint*) { return 1; }

// Sets the client size: the frame is sized through outer_size, the back buffer with the plain
// width and height.
int XResizeWindow(Display*, Window w, unsigned int width,
                  unsigned int height) {
  Lock lock(mu());
  DrawableImpl* d = live_window(w);
  if (d == nullptr) return 0;
  const SIZE outer =
      outer_size(static_cast<int>(width), static_cast<int>(height));
  SetWindowPos(d->hwnd, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Done here so that drawing right after this call has the new buffer. It does nothing if the
  // buffer already has this size.
  resize_dib(*d, static_cast<int>(width), static_cast<int>(height));
  return 1;
}

// Places the outer top-left corner, frame included, which is the same corner XGetWindowAttributes
// reports.
int XMoveWindow(Display*, Window w, int x, int y) {
  Lock lock(mu());
  DrawableImpl* d = live_window(w);
  if (d != nullptr) {
    SetWindowPos(d->hwnd, nullptr, x, y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 1;
}

// Holds the lock across both steps so no other thread's call comes between them; the calls lock
// again, which the recursive mutex allows. The result is that of the resize, 0 for a destroyed
// window.
int XMoveResizeWindow(Display* display, Window w, int x, int y,
                      unsigned int width, unsigned int height) {
  Lock lock(mu());
  XMoveWindow(display, w, x, y);
  return XResizeWindow(display, w, width, height);
}

int XRaiseWindow(Display*, Window w) {
  Lock lock(mu());
  DrawableImpl* d = live_window(w);
  if (d != nullptr) {
    BringWindowToTop(d->hwnd);
    // Windows may refuse to hand over the foreground, so raising does not guarantee keyboard
    // focus.
    SetForegroundWindow(d->hwnd);
  }
  return 1;
}

// Changes no pixels already drawn: the new colour shows with the next clear, or in area added by a
// resize. Only the low 24 bits are kept.
int XSetWindowBackground(Display*, Window w, unsigned long background_pixel) {
  Lock lock(mu());
  DrawableImpl* d = find_drawable(w);
  if (d != nullptr) d->background = background_pixel & 0xFFFFFF;
  return 1;
}

int XClearWindow(Display*, Window w) {
  Lock lock(mu());
  DrawableImpl* d = find_buffer(w);
  if (d == nullptr) return 0;
  fill_pixels(*d, 0, 0, d->width, d->height, d->background);
  return 1;
}

int XClearArea(Display*, Window w, int x, int y, unsigned int width,
               unsigned int height, Bool exposures) {
  Lock lock(mu());
  DrawableImpl* d = find_drawable(w);
  if (d == nullptr) return 0;
  fill_pixels(*d, x, y, static_cast<int>(width), static_cast<int>(height),
              d->background);
  // The event carries the rectangle as asked for, while the fill is clipped to the buffer: x = -10
  // with width 50 fills columns 0 to 39 at most but reports -10 and 50.
  if (exposures) {
    XEvent ev{};
    ev.xexpose.type = Expose;
    ev.xexpose.window = w;
    ev.xexpose.x = x;
    ev.xexpose.y = y;
    ev.xexpose.width = static_cast<int>(width);
    ev.xexpose.height = static_cast<int>(height);
    enqueue(ev);
  }
  return 1;
}

// The position is that of the outer frame on the screen, while width and height are those of the
// back buffer. A destroyed window still succeeds, with position 0, 0.
Status XGetWindowAttributes(Display* display, Window w,
                            XWindowAttributes* attributes) {
  Lock lock(mu());
  DrawableImpl* d = find_drawable(w);
  if (d == nullptr || attributes == nullptr) return 0;
  std::memset(attributes, 0, sizeof *attributes);
  if (d->is_window && d->hwnd != nullptr) {
    RECT r{};
    GetWindowRect(d->hwnd, &r);
    attributes->x = r.left;
    attributes->y = r.top;
  }
  attributes->width = d->width;
  attributes->height = d->height;
  attributes->depth = static_cast<int>(d->depth);
  // The display pointer serves as the visual, so callers should treat it as an opaque handle and
  // not read through it.
  attributes->visual = reinterpret_cast<Visual*>(display);
  attributes->root = 1;
  attributes->c_class = InputOutput;
  attributes->colormap = 1;
  attributes->map_installed = True;
  attributes->map_state = d->mapped ? IsViewable : IsUnmapped;
  // One mask is kept per window, so both fields report the same value.
  attributes->all_event_masks = static_cast<long>(d->event_mask);
  attributes->your_event_mask = static_cast<long>(d->event_mask);
  return 1;
}

// Works for any drawable in the table, not only windows. Position and border are always 0, unlike
// the screen position from XGetWindowAttributes, and each output pointer may be null.
Status XGetGeometry(Display*, Drawable drawable, Window* root, int* x, int* y,
                    unsigned int* width, unsigned int* height,
                    unsigned int* border_width, unsigned int* depth) {
  Lock lock(mu());
  DrawableImpl* d = find_drawable(drawable);
  if (d == nullptr) return 0;
  if (root != nullptr) *root = 1;
  if (x != nullptr) *x = 0;
  if (y != nullptr) *y = 0;
  if (width != nullptr) *width = static_cast<unsigned>(d->width);
  if (height != nullptr) *height = static_cast<unsigned>(d->height);
  if (border_width != nullptr) *border_width = 0;
  if (depth != nullptr) *depth = d->depth;
  return 1;
}

}  // extern "C"
