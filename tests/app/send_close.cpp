// What a window manager does when the user closes a window: sends it a
// WM_PROTOCOLS message carrying WM_DELETE_WINDOW. The test X server has no
// window manager, so the tests use this instead.
//
//     send_close WINDOW_ID
//
// WINDOW_ID in decimal or with a 0x prefix. Exits 0 once the message was
// sent, 1 when there is no display, 2 for a bad argument.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: send_close WINDOW_ID\n", stderr);
    return 2;
  }
  char* end = nullptr;
  const unsigned long id = std::strtoul(argv[1], &end, 0);
  if (end == argv[1] || *end != '\0') {
    std::fputs("send_close: bad window id\n", stderr);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fputs("send_close: cannot open display\n", stderr);
    return 1;
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = id;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, id, False, NoEventMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
