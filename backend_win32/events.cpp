// The event queue, fed from the Win32 message loop by the window procedure.
#include <windowsx.h>

#include <cstdlib>

#include "backend_win32/state.h"

namespace vtx {

namespace {

// Window messages become X events here, and the Xlib calls at the end hand those events out.
// wnd_proc sorts a window's messages to helpers that fill an XEvent and pass it to enqueue, which
// stamps a serial and appends it to g_display->queue. The reading calls run pump_messages on their
// own thread before they look at the queue, so posted messages turn into events only then. They
// hold the recursive mu() lock while they do so.
uint32_t g_serial = 0;

Time tick() { return static_cast<Time>(GetTickCount()); }

// The XID in a window's user-data slot when it names a window drawable.
Window xid_of(HWND hwnd) {
  // An id that finds no drawable, or one that is not a window, becomes 0, which the handlers take
  // as no window.
  const auto id = static_cast<Window>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  DrawableImpl* d = find_drawable(id);
  return d != nullptr && d->is_window ? id : 0;
}

// The common fields of key, button and motion events.
template <typename E>
void pointer_fields(E& e, int type, Window w) {
  e.type = type;
  e.window = w;
  e.root = 1;
  e.subwindow = 0;
  e.time = tick();
  e.state = state_mask();
  e.same_screen = True;
}

void key_event(HWND hwnd, Window w, bool press, WPARAM vk, LPARAM lp) {
  const KeySym sym = keysym_of(vk, lp);
  XEvent ev{};
  pointer_fields(ev.xkey, press ? KeyPress : KeyRelease, w);
  POINT p{};
  // A key message carries no pointer position, so the cursor is asked for it and converted to
  // client coordinates.
  GetCursorPos(&p);
  ScreenToClient(hwnd, &p);
  ev.xkey.x = p.x;
  ev.xkey.y = p.y;
  ev.xkey.keycode = static_cast<unsigned>(vk);
  // enqueue raises g_serial before stamping: with g_serial at 41, the key is stored under 42 and
  // the event gets serial 42. Queuing anything between these two calls would break that match.
  store_key(g_serial + 1, sym, press, vk, lp);
  enqueue(ev);
}

void button_event(Window w, int type, unsigned button, LPARAM lp, int x_root,
                  int y_root) {
  XEvent ev{};
  pointer_fields(ev.xbutton, type, w);
  // The macros sign-extend the 16-bit halves, so a captured drag left of or above the client area
  // gives negative coordinates.
  ev.xbutton.x = GET_X_LPARAM(lp);
  ev.xbutton.y = GET_Y_LPARAM(lp);
  ev.xbutton.x_root = x_root;
  ev.xbutton.y_root = y_root;
  ev.xbutton.button = button;
  enqueue(ev);
}

void press(HWND hwnd, Window w, unsigned button, LPARAM lp) {
  // Capture keeps the moves and the release coming to this window when the pointer leaves it.
  SetCapture(hwnd);
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  ClientToScreen(hwnd, &p);
  button_event(w, ButtonPress, button, lp, p.x, p.y);
}

void release(HWND hwnd, Window w, unsigned button, LPARAM lp) {
  // The released button already reads as up here. With left and right held, letting go of left
  // leaves Button3Mask set, so the capture lasts until right is up too.
  if ((state_mask() & (Button1Mask | Button2Mask | Button3Mask)) == 0) {
    ReleaseCapture();
  }
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  ClientToScreen(hwnd, &p);
  button_event(w, ButtonRelease, button, lp, p.x, p.y);
}

void wheel(HWND hwnd, Window w, WPARAM wp, LPARAM lp) {
  const int delta = GET_WHEEL_DELTA_WPARAM(wp);
  const int magnitude = std::abs(delta);
  // A delta of 360 gives 3 notches and 240 gives 2; anything below 240, such as 60 or 180, gives
  // one.
  const int notches = magnitude >= 240 ? magnitude / 120 : 1;
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  // Unlike the other mouse messages, the wheel carries screen coordinates. They are converted and
  // packed again because button_event expects client coordinates in an LPARAM.
  ScreenToClient(hwnd, &p);
  const LPARAM client = MAKELPARAM(p.x, p.y);
  const unsigned button = delta > 0 ? Button4 : Button5;
  for (int i = 0; i < notches; ++i) {
    button_event(w, ButtonPress, button, client, 0, 0);
    button_event(w, ButtonRelease, button, client, 0, 0);
  }
}

void close_request(Window w) {
  DrawableImpl* d = find_drawable(w);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(g_display, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  // The window's own protocol atom goes first; WM_DELETE_WINDOW stands in when none is set or the
  // window is unknown.
  ev.xclient.data.l[0] = static_cast<long>(
      d != nullptr && d->protocol != 0
          ? d->protocol
          : XInternAtom(g_display, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = static_cast<long>(tick());
  enqueue(ev);
}

void paint(HWND hwnd, Window w) {
  PAINTSTRUCT ps;
  // BeginPaint validates the update region. It runs even when there is nothing to copy, since
  // Windows would otherwise keep sending WM_PAINT.
  HDC dc = BeginPaint(hwnd, &ps);
  DrawableImpl* d = find_drawable(w);
  if (d != nullptr && d->pixels != nullptr && dc != nullptr) {
    // The whole back buffer is offered, but the paint DC clips the copy to the update region.
    BitBlt(dc, 0, 0, d->width, d->height, d->dc, 0, 0, SRCCOPY);
  }
  EndPaint(hwnd, &ps);
  if (d == nullptr || (d->event_mask & ExposureMask) == 0) return;
  XEvent ev{};
  ev.xexpose.type = Expose;
  ev.xexpose.window = w;
  ev.xexpose.x = ps.rcPaint.left;
  ev.xexpose.y = ps.rcPaint.top;
  ev.xexpose.width = std::max<LONG>(ps.rcPaint.right - ps.rcPaint.left, 0);
  ev.xexpose.height = std::max<LONG>(ps.rcPaint.bottom - ps.rcPaint.top, 0);
  ev.xexpose.count = 0;
  enqueue(ev);
}

void size(Window w, LPARAM lp) {
  DrawableImpl* d = find_drawable(w);
  const int width = LOWORD(lp);
  const int height = HIWORD(lp);
  // A minimised window reports 0 by 0; the back buffer then keeps its last size.
  if (d == nullptr || width == 0 || height == 0) return;
  if (width == d->width && height == d->height) return;
  // The buffer is resized whatever the event mask says, and before the event is queued, so a
  // client that reacts to ConfigureNotify draws into the new size.
  resize_dib(*d, width, height);
  if ((d->event_mask & StructureNotifyMask) == 0) return;
  XEvent ev{};
  ev.xconfigure.type = ConfigureNotify;
  ev.xconfigure.event = w;
  ev.xconfigure.window = w;
  ev.xconfigure.width = width;
  ev.xconfigure.height = height;
  enqueue(ev);
}

}  // namespace

// The high bit of GetKeyState, seen as a negative value, means held down; Caps Lock uses the low
// bit, its toggle. The state follows the messages this thread has taken out, not the hardware at
// this instant.
unsigned state_mask() {
  unsigned s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ShiftMask;
  if ((GetKeyState(VK_CAPITAL) & 1) != 0) s |= LockMask;
  if (GetKeyState(VK_CONTROL) < 0) s |= ControlMask;
  if (GetKeyState(VK_MENU) < 0) s |= Mod1Mask;
  if (GetKeyState(VK_LBUTTON) < 0) s |= Button1Mask;
  if (GetKeyState(VK_MBUTTON) < 0) s |= Button2Mask;
  if (GetKeyState(VK_RBUTTON) < 0) s |= Button3Mask;
  return s;
}

// Takes the event by value, so the stamps go on the queue's copy and the caller's stays as it was.
// Without a display the event is dropped and no serial is used up.
void enqueue(XEvent ev) {
  if (g_display == nullptr) return;
  ev.xany.serial = ++g_serial;
  ev.xany.send_event = False;
  ev.xany.display = g_display;
  g_display->queue.push_back(ev);
}

void pump_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A quit message has no window to dispatch to, so it becomes a close request for window 0 and
    // the loop goes on.
    if (msg.message == WM_QUIT) {
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = 0;
      ev.xclient.message_type = XInternAtom(g_display, "WM_PROTOCOLS", False);
      ev.xclient.format = 32;
      ev.xclient.data.l[0] =
          static_cast<long>(XInternAtom(g_display, "WM_DELETE_WINDOW", False));
      enqueue(ev);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

LRESULT CALLBACK wnd_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const Window w = xid_of(hwnd);
  // A case that returns 0 consumes the message; one that breaks leaves it to DefWindowProcW.
  switch (msg) {
    case WM_SIZE:
      if (w != 0) size(w, lp);
      return 0;
    case WM_GETMINMAXINFO: {
      // This message also arrives while a window is being created, before its slot holds an id, so
      // w may be 0.
      const DrawableImpl* d = w != 0 ? find_drawable(w) : nullptr;
      if (d == nullptr || (d->min_width <= 0 && d->min_height <= 0)) break;
      const SIZE outer = outer_size(d->min_width, d->min_height);
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      info->ptMinTrackSize.x = outer.cx;
      info->ptMinTrackSize.y = outer.cy;
      return 0;
    }
    case WM_PAINT:
      if (w == 0) break;
      paint(hwnd, w);
      return 0;
    case WM_CLOSE:
      // Returning without DefWindowProcW keeps the window alive; the client decides whether to
      // destroy it.
      close_request(w);
      return 0;
    case WM_DESTROY:
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Only keys without a keysym get the default handling. Alt+F4 and Alt alone have one, so
      // they neither close the window nor open its menu.
      if (keysym_of(wp, lp) == 0) break;
      key_event(hwnd, w, msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN, wp, lp);
      return 0;
    case WM_MOUSEMOVE: {
      XEvent ev{};
      pointer_fields(ev.xmotion, MotionNotify, w);
      ev.xmotion.x = GET_X_LPARAM(lp);
      ev.xmotion.y = GET_Y_LPARAM(lp);
      POINT p{ev.xmotion.x, ev.xmotion.y};
      ClientToScreen(hwnd, &p);
      ev.xmotion.x_root = p.x;
      ev.xmotion.y_root = p.y;
      ev.xmotion.is_hint = 0;
      enqueue(ev);
      return 0;
    }
    case WM_LBUTTONDOWN:
      press(hwnd, w, Button1, lp);
      return 0;
    case WM_MBUTTONDOWN:
      press(hwnd, w, Button2, lp);
      return 0;
    case WM_RBUTTONDOWN:
      press(hwnd, w, Button3, lp);
      return 0;
    case WM_LBUTTONUP:
      release(hwnd, w, Button1, lp);
      return 0;
    case WM_MBUTTONUP:
      release(hwnd, w, Button2, lp);
      return 0;
    case WM_RBUTTONUP:
      release(hwnd, w, Button3, lp);
      return 0;
    case WM_MOUSEWHEEL:
      wheel(hwnd, w, wp, lp);
      return 0;
    case WM_DESTROYCLIPBOARD:
      clipboard_destroyed();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace vtx

using namespace vtx;

namespace {

// The X event-mask bit of an event type, 0 for types no mask selects.
long mask_of(int type) {
  switch (type) {
    case KeyPress: return KeyPressMask;
    case KeyRelease: return KeyReleaseMask;
    case ButtonPress: return ButtonPressMask;
    case ButtonRelease: return ButtonReleaseMask;
    case MotionNotify: return PointerMotionMask;
    case Expose: return ExposureMask;
    case ConfigureNotify: return StructureNotifyMask;
    // ClientMessage lands here, so XCheckMaskEvent never returns one, whatever its mask.
    default: return 0;
  }
}

// Removes the first queued event that `match` accepts into *ev.
template <typename Match>
bool take_first(XEvent* ev, Match match) {
  // The caller holds the lock. The other events keep their order, and *ev is left alone when
  // nothing matches.
  if (g_display == nullptr || ev == nullptr) return false;
  auto& q = g_display->queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (match(*it)) {
      *ev = *it;
      q.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" {

int XPending(Display*) {
  Lock lock(mu());
  present_all();
  pump_messages();
  return g_display != nullptr ? static_cast<int>(g_display->queue.size()) : 0;
}

int XNextEvent(Display*, XEvent* event) {
  std::unique_lock<std::recursive_mutex> lock(mu());
  for (;;) {
    pump_messages();
    if (g_display == nullptr) return 0;
    if (!g_display->queue.empty()) {
      *event = g_display->queue.front();
      g_display->queue.pop_front();
      return 0;
    }
    // Drawing is presented only when the queue is empty and the call is about to block.
    present_all();
    // The lock is let go around the wait so that other threads can make Xlib calls meanwhile.
    lock.unlock();
    WaitMessage();
    lock.lock();
  }
}

int XPeekEvent(Display* display, XEvent* event) {
  Lock lock(mu());
  XNextEvent(display, event);
  // Going straight to the front, not through enqueue, keeps the event's place, serial and
  // send_event flag.
  if (g_display != nullptr) g_display->queue.push_front(*event);
  return 0;
}

Bool XCheckTypedEvent(Display*, int type, XEvent* event) {
  Lock lock(mu());
  pump_messages();
  return take_first(event, [type](const XEvent& e) { return e.type == type; });
}

Bool XCheckTypedWindowEvent(Display*, Window w, int type, XEvent* event) {
  Lock lock(mu());
  pump_messages();
  return take_first(event, [w, type](const XEvent& e) {
    return e.type == type && e.xany.window == w;
  });
}

Bool XCheckMaskEvent(Display*, long mask, XEvent* event) {
  Lock lock(mu());
  pump_messages();
  return take_first(
      event, [mask](const XEvent& e) { return (mask_of(e.type) & mask) != 0; });
}

// Queues a copy of the event as if the window had received it, marked as
// sent; the propagate flag and the event mask are not looked at.
Status XSendEvent(Display*, Window w, Bool, long, XEvent* event) {
  Lock lock(mu());
  // The window is only checked to exist; the event keeps the window field its sender filled in.
  if (g_display == nullptr || event == nullptr || find_drawable(w) == nullptr) {
    return 0;
  }
  enqueue(*event);
  // Set after enqueue, which clears the flag; the lock ensures that back() is still this event.
  g_display->queue.back().xany.send_event = True;
  return 1;
}

}  // extern "C"
