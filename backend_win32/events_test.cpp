// Win32 messages sent and posted to a window, and the X events they queue;
// presenting the back buffer on the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend_win32/xlib.h"

namespace {

// Each test drives a real backend window with window messages, Win32 calls or Xlib requests, then
// checks the queued X events, the back buffer or the pixels on the screen. SetUp creates and maps
// the window, finds its HWND and empties the queue, so that a test counts only its own events. Key
// tests set the thread's keyboard state first, then type() sends a press and a release and reads
// them back through drain(). That keyboard state outlives the window, so both SetUp and TearDown
// reset it.
class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d_ = XOpenDisplay(nullptr);
    w_ = XCreateSimpleWindow(d_, 1, 10, 10, 120, 80, 0, 0, 0x336699);
    ASSERT_NE(w_, 0u);
    // Buttons and motion are not selected, yet the button test receives them: the window procedure
    // checks the mask only for Expose and ConfigureNotify.
    XSelectInput(d_, w_, ExposureMask | StructureNotifyMask | KeyPressMask);
    XMapWindow(d_, w_);
    // The lookup goes by class and title and returns one match, so no other window with this pair
    // may be open while a test runs.
    hwnd_ = FindWindowW(L"VantorXWin32", L"Vantor");
    ASSERT_NE(hwnd_, nullptr);
    // Throws away the events that creating and mapping the window caused.
    XSync(d_, True);
    set_keys({});
  }
  void TearDown() override {
    set_keys({});
    XDestroyWindow(d_, w_);
    XSync(d_, True);
  }

  // Makes exactly these virtual keys held down for this thread, with Num
  // Lock on (the keypad's digits need it).
  static void set_keys(std::vector<int> held) {
    // The whole table is replaced, so keys held by an earlier call are released. Bit 0x80 means
    // down and bit 0x01 means toggled on.
    BYTE keys[256] = {};
    keys[VK_NUMLOCK] = 0x01;
    for (int vk : held) keys[vk] = 0x80;
    SetKeyboardState(keys);
  }

  std::vector<XEvent> drain() {
    std::vector<XEvent> out;
    // XPending also dispatches posted messages, so they show up here as events. With a count above
    // 0, XNextEvent returns without blocking.
    while (XPending(d_) > 0) {
      XEvent e;
      XNextEvent(d_, &e);
      out.push_back(e);
    }
    return out;
  }

  // A key press and release sent straight to the window procedure.
  struct Typed {
    KeySym press_sym = 0;
    std::string text;
    unsigned state = 0;
    KeySym release_sym = 0;
    // Starts at -1 so that a release that never arrived differs from one whose text is empty,
    // which gives 0.
    int release_text = -1;
  };
  Typed type(UINT down, UINT up, WPARAM vk, LPARAM flags = 0) {
    // Builds the message's LPARAM: repeat count 1 in the low word, the scan code from bit 16 up,
    // then the caller's flags, such as 1 << 24 for an extended key. Scan code 0x1E gives
    // 0x001E0001.
    const LPARAM lp =
        1 | (static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(vk),
                                                MAPVK_VK_TO_VSC))
             << 16) |
        flags;
    SendMessageW(hwnd_, down, vk, lp);
    // Bits 30 and 31 mark a key that was down and is now going up, as in a real key-up message.
    SendMessageW(hwnd_, up, vk, lp | (3u << 30));
    Typed t;
    for (XEvent& e : drain()) {
      char buf[32];
      KeySym sym = 0;
      const int n = XLookupString(&e.xkey, buf, sizeof buf, &sym, nullptr);
      if (e.type == KeyPress) {
        t.press_sym = sym;
        t.text.assign(buf, static_cast<size_t>(n));
        t.state = e.xkey.state;
        EXPECT_EQ(e.xkey.keycode, vk);
        EXPECT_EQ(e.xkey.window, w_);
      } else if (e.type == KeyRelease) {
        t.release_sym = sym;
        t.release_text = n;
      }
    }
    return t;
  }

  // Reads the window's own DC in client coordinates, so it sees what was presented and not what is
  // only in the back buffer.
  COLORREF on_screen(int x, int y) {
    HDC dc = GetDC(hwnd_);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd_, dc);
    return c;
  }

  Display* d_ = nullptr;
  Window w_ = 0;
  HWND hwnd_ = nullptr;
};

// Keysym and text are checked apart because they can differ: Shift+1 keeps the keysym '1' but
// types "!", and Ctrl+A gives 'a' with the text 0x01. Return and keypad Enter share a virtual key
// and differ only in the extended bit. The "!" and "?" rows need a keyboard layout such as US.
TEST_F(EventsTest, KeysGiveTheTableKeysymAndTheLayoutsText) {
  struct Case {
    const char* what;
    std::vector<int> held;
    WPARAM vk;
    LPARAM flags;
    KeySym sym;
    const char* text;
    unsigned state;
  };
  const Case cases[] = {
      {"a", {}, 'A', 0, 'a', "a", 0},
      {"Shift+a", {VK_SHIFT}, 'A', 0, 'A', "A", ShiftMask},
      {"Shift+1", {VK_SHIFT}, '1', 0, '1', "!", ShiftMask},
      {"Ctrl+A", {VK_CONTROL}, 'A', 0, 'a', "\x01", ControlMask},
      {"Return", {}, VK_RETURN, 0, XK_Return, "\r", 0},
      {"keypad Enter", {}, VK_RETURN, 1 << 24, XK_KP_Enter, "\r", 0},
      {"Shift+Tab", {VK_SHIFT}, VK_TAB, 0, XK_ISO_Left_Tab, "\t", ShiftMask},
      {"Page Down", {}, VK_NEXT, 0, XK_Page_Down, "", 0},
      {"keypad 7", {}, VK_NUMPAD7, 0, XK_KP_0 + 7, "7", 0},
      {"keypad divide", {}, VK_DIVIDE, 0, XK_KP_Divide, "/", 0},
      {"Shift+slash", {VK_SHIFT}, VK_OEM_2, 0, '?', "?", ShiftMask},
      {"F24", {}, VK_F24, 0, XK_F1 + 23, "", 0},
  };
  for (const Case& c : cases) {
    set_keys(c.held);
    const Typed t = type(WM_KEYDOWN, WM_KEYUP, c.vk, c.flags);
    EXPECT_EQ(t.press_sym, c.sym) << c.what;
    EXPECT_EQ(t.text, c.text) << c.what;
    // Only the three modifiers are compared, so a lock key or a mouse button cannot upset a row.
    EXPECT_EQ(t.state & (ShiftMask | ControlMask | Mod1Mask), c.state)
        << c.what;
    EXPECT_EQ(t.release_sym, c.sym) << c.what;
    EXPECT_EQ(t.release_text, 0) << c.what << ": a release has no text";
  }
  // Keys outside the table queue nothing.
  set_keys({});
  // The Windows key has no keysym here, so the message goes on to default handling.
  SendMessageW(hwnd_, WM_KEYDOWN, VK_LWIN, 1);
  EXPECT_TRUE(drain().empty());
}

TEST_F(EventsTest, CapsLockAndShiftCancelOnLetters) {
  // Built by hand because set_keys can hold keys down but cannot toggle Caps Lock on.
  BYTE keys[256] = {};
  keys[VK_CAPITAL] = 0x01;  // toggled on
  SetKeyboardState(keys);
  EXPECT_EQ(type(WM_KEYDOWN, WM_KEYUP, 'Q').press_sym, 'Q');
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  // Both modifiers cancel out in the keysym, yet the event state still reports both bits.
  const Typed t = type(WM_KEYDOWN, WM_KEYUP, 'Q');
  EXPECT_EQ(t.press_sym, 'q');
  EXPECT_EQ(t.state & (ShiftMask | LockMask), unsigned{ShiftMask | LockMask});
}

TEST_F(EventsTest, AltF4IsAKeyAndTheWindowStays) {
  // The key state, not the Alt bit in the message, is what puts Mod1Mask into the event.
  set_keys({VK_MENU});
  const Typed t =
      type(WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F4, 1 << 29 /* Alt context */);
  EXPECT_EQ(t.press_sym, XK_F4);
  EXPECT_NE(t.state & Mod1Mask, 0u);
  EXPECT_TRUE(IsWindow(hwnd_));
  // Alt alone is a key too, not the window menu.
  const Typed alt = type(WM_SYSKEYDOWN, WM_SYSKEYUP, VK_MENU, 1 << 29);
  EXPECT_EQ(alt.press_sym, XK_Alt_L);
  XEvent e;
  EXPECT_FALSE(XCheckTypedEvent(d_, ClientMessage, &e));
}

TEST_F(EventsTest, CloseBoxQueuesTheProtocolAndKeepsTheWindow) {
  Atom mine = XInternAtom(d_, "VT_MY_CLOSE", False);
  // With an atom of its own registered, the window must send that one and not WM_DELETE_WINDOW.
  XSetWMProtocols(d_, w_, &mine, 1);
  // Only posted, so it is handled when XCheckTypedEvent pumps messages.
  PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  XEvent e;
  ASSERT_TRUE(XCheckTypedEvent(d_, ClientMessage, &e));
  EXPECT_EQ(e.xclient.window, w_);
  // With True the atom is looked up and not created, so the name must already be interned.
  EXPECT_EQ(e.xclient.message_type, XInternAtom(d_, "WM_PROTOCOLS", True));
  EXPECT_EQ(e.xclient.format, 32);
  EXPECT_EQ(static_cast<Atom>(e.xclient.data.l[0]), mine);
  EXPECT_TRUE(IsWindow(hwnd_));
  // A quit message becomes the same request for window 0.
  PostQuitMessage(0);
  ASSERT_TRUE(XCheckTypedEvent(d_, ClientMessage, &e));
  EXPECT_EQ(e.xclient.window, 0u);
  // The private atom belongs to w_ only; a quit message always carries WM_DELETE_WINDOW.
  EXPECT_EQ(static_cast<Atom>(e.xclient.data.l[0]),
            XInternAtom(d_, "WM_DELETE_WINDOW", True));
}

// The minimum size of the size hints is the smallest track size the window
// gives Windows, as an outer size; the class hint is accepted.
TEST_F(EventsTest, MinimumSizeHintLimitsTheTrackSize) {
  MINMAXINFO before{};
  SendMessageW(hwnd_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&before));
  XSizeHints hints{};
  hints.flags = PMinSize;
  hints.min_width = 400;
  hints.min_height = 300;
  XSetWMNormalHints(d_, w_, &hints);
  MINMAXINFO info{};
  SendMessageW(hwnd_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // The hint speaks of the client area while Windows limits the outer frame, so the expected size
  // is 400 by 300 plus the borders and caption.
  RECT r{0, 0, 400, 300};
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(info.ptMinTrackSize.x, r.right - r.left);
  EXPECT_EQ(info.ptMinTrackSize.y, r.bottom - r.top);
  char name[] = "vantor", cls[] = "Vantor";
  XClassHint ch{name, cls};
  EXPECT_EQ(XSetClassHint(d_, w_, &ch), 1);
}

TEST_F(EventsTest, ButtonsAndTheWheel) {
  // Button and move messages carry client coordinates, which must come back unchanged in the
  // events.
  PostMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
  PostMessageW(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(9, 11));
  PostMessageW(hwnd_, WM_RBUTTONUP, 0, MAKELPARAM(9, 11));
  std::vector<XEvent> ev = drain();
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].type, ButtonPress);
  EXPECT_EQ(ev[0].xbutton.button, 1u);
  EXPECT_EQ(ev[0].xbutton.x, 5);
  EXPECT_EQ(ev[0].xbutton.y, 7);
  EXPECT_EQ(ev[1].type, MotionNotify);
  EXPECT_EQ(ev[1].xmotion.x, 9);
  EXPECT_EQ(ev[2].type, ButtonRelease);
  EXPECT_EQ(ev[2].xbutton.button, 3u);
  EXPECT_LT(ev[0].xany.serial, ev[1].xany.serial);
  // The left press captured the mouse and no left release follows, so the capture is given back
  // here.
  ReleaseCapture();

  struct Case {
    short delta;
    unsigned button;
    size_t pairs;
  };
  // A delta of 360 makes three pairs and -240 makes two; 60, half a notch, still makes one.
  for (const Case c : {Case{120, 4, 1}, Case{-120, 5, 1}, Case{360, 4, 3},
                       Case{-240, 5, 2}, Case{60, 4, 1}}) {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    // The position is offset by the window's corner because wheel messages use screen coordinates.
    SendMessageW(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, c.delta),
                 MAKELPARAM(r.left + 50, r.top + 60));
    ev = drain();
    ASSERT_EQ(ev.size(), 2 * c.pairs) << c.delta;
    for (size_t i = 0; i < ev.size(); ++i) {
      EXPECT_EQ(ev[i].type, i % 2 == 0 ? ButtonPress : ButtonRelease);
      EXPECT_EQ(ev[i].xbutton.button, c.button) << c.delta;
    }
  }
}

TEST_F(EventsTest, FrameResizeKeepsContentAndQueuesOneConfigure) {
  GC gc = XCreateGC(d_, w_, 0, nullptr);
  XSetForeground(d_, gc, 0xFF0000);
  // The square covers pixels 0 to 3, so below (3, 3) must still be red and (4, 4) background.
  XFillRectangle(d_, w_, gc, 0, 0, 4, 4);
  RECT frame{};
  GetWindowRect(hwnd_, &frame);
  const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  // The frame's borders stay the same, so the client area grows by the same amount, from 120 by 80
  // to 150 by 100.
  SetWindowPos(hwnd_, nullptr, 0, 0, fw + 30, fh + 20,
               SWP_NOMOVE | SWP_NOZORDER);
  std::vector<XEvent> configures;
  for (XEvent& e : drain()) {
    if (e.type == ConfigureNotify) configures.push_back(e);
  }
  ASSERT_EQ(configures.size(), 1u);
  EXPECT_EQ(configures[0].xconfigure.width, 150);
  EXPECT_EQ(configures[0].xconfigure.height, 100);
  XImage* image = XGetImage(d_, w_, 0, 0, 150, 100, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(XGetPixel(image, 3, 3), 0xFF0000u);
  EXPECT_EQ(XGetPixel(image, 4, 4), 0x336699u);
  EXPECT_EQ(XGetPixel(image, 140, 90), 0x336699u);  // new area
  XDestroyImage(image);
  // The same size again queues nothing.
  SetWindowPos(hwnd_, nullptr, 0, 0, fw + 30, fh + 20,
               SWP_NOMOVE | SWP_NOZORDER);
  for (XEvent& e : drain()) EXPECT_NE(e.type, ConfigureNotify);
  // XResizeWindow sets the client size.
  XResizeWindow(d_, w_, 260, 150);
  RECT client{};
  GetClientRect(hwnd_, &client);
  EXPECT_EQ(client.right, 260);
  EXPECT_EQ(client.bottom, 150);
  unsigned width = 0;
  XGetGeometry(d_, w_, nullptr, nullptr, nullptr, &width, nullptr, nullptr,
               nullptr);
  EXPECT_EQ(width, 260u);
  XFreeGC(d_, gc);
}

TEST_F(EventsTest, ExposeOnlyWithTheMaskAndFromClearArea) {
  InvalidateRect(hwnd_, nullptr, FALSE);
  // UpdateWindow sends WM_PAINT at once, so the Expose is queued before drain() starts.
  UpdateWindow(hwnd_);
  int exposes = 0;
  for (XEvent& e : drain()) exposes += e.type == Expose ? 1 : 0;
  EXPECT_EQ(exposes, 1);
  XSelectInput(d_, w_, StructureNotifyMask);
  InvalidateRect(hwnd_, nullptr, FALSE);
  UpdateWindow(hwnd_);
  for (XEvent& e : drain()) EXPECT_NE(e.type, Expose);
  // XClearArea with exposures queues one whatever the mask.
  XClearArea(d_, w_, 3, 4, 5, 6, True);
  XEvent e;
  ASSERT_TRUE(XCheckMaskEvent(d_, ExposureMask, &e));
  EXPECT_EQ(e.xexpose.x, 3);
  EXPECT_EQ(e.xexpose.y, 4);
  EXPECT_EQ(e.xexpose.width, 5);
  EXPECT_EQ(e.xexpose.height, 6);
  // The first check took the event out of the queue, so the same mask finds nothing now.
  EXPECT_FALSE(XCheckMaskEvent(d_, KeyPressMask | ExposureMask, &e));
}

TEST_F(EventsTest, TheScreenChangesOnlyWhenTheWindowIsPresented) {
  GC gc = XCreateGC(d_, w_, 0, nullptr);
  // Brings the background onto the screen first, so that later changes can be told from it.
  XFlush(d_);
  ASSERT_EQ(on_screen(20, 20), RGB(0x33, 0x66, 0x99));
  XSetForeground(d_, gc, 0x00FF00);
  XFillRectangle(d_, w_, gc, 10, 10, 30, 30);
  XSetForeground(d_, gc, 0xFF0000);
  XFillRectangle(d_, w_, gc, 100, 60, 5, 5);
  // The fill has reached only the back buffer, so the screen still shows the old colour.
  EXPECT_EQ(on_screen(20, 20), RGB(0x33, 0x66, 0x99));
  XFlush(d_);
  // Both changed places are shown, the untouched rest stays.
  EXPECT_EQ(on_screen(20, 20), RGB(0x00, 0xFF, 0x00));
  EXPECT_EQ(on_screen(102, 62), RGB(0xFF, 0x00, 0x00));
  EXPECT_EQ(on_screen(5, 70), RGB(0x33, 0x66, 0x99));
  // Looking for events presents what was drawn without a flush.
  XSetForeground(d_, gc, 0x0000FF);
  XFillRectangle(d_, w_, gc, 60, 10, 8, 8);
  EXPECT_EQ(on_screen(62, 12), RGB(0x33, 0x66, 0x99));
  XPending(d_);
  EXPECT_EQ(on_screen(62, 12), RGB(0x00, 0x00, 0xFF));
  XFreeGC(d_, gc);
}

TEST_F(EventsTest, SentEventsQueueInOrderAndPeekKeepsThem) {
  XEvent e{};
  e.type = Expose;
  e.xexpose.window = w_;
  ASSERT_EQ(XSendEvent(d_, w_, False, 0, &e), 1);
  // The same variable can be reused at once, because the queue holds a copy of the first event.
  e.type = MapNotify;
  XSendEvent(d_, w_, False, 0, &e);
  // No window has this id, so nothing is queued and the count below stays at 2.
  EXPECT_EQ(XSendEvent(d_, 9999, False, 0, &e), 0);
  XEvent got;
  XPeekEvent(d_, &got);
  EXPECT_EQ(got.type, Expose);
  EXPECT_EQ(got.xany.send_event, True);
  EXPECT_EQ(XPending(d_), 2);
  XNextEvent(d_, &got);
  EXPECT_EQ(got.type, Expose);
  XNextEvent(d_, &got);
  EXPECT_EQ(got.type, MapNotify);
  // Discarding drops whatever is queued.
  XSendEvent(d_, w_, False, 0, &e);
  // With True, XSync empties the queue instead of leaving the events for later.
  XSync(d_, True);
  EXPECT_EQ(XPending(d_), 0);
}

}  // namespace
