// A window that prints every key press it gets as one line, "KEYSYM TEXT
// STATE" (keysym in hex, the text's bytes in hex or "-", the state in hex),
// for tests that type into it from outside. Prints "ready" once it is shown;
// Escape ends it.
#include <cstdio>

#include "backend_win32/xlib.h"

int main() {
  Display* d = XOpenDisplay(nullptr);
  const Window w = XCreateSimpleWindow(d, 1, 0, 0, 200, 100, 0, 0, 0xFFFFFF);
  XStoreName(d, w, "key echo");
  XSelectInput(d, w, KeyPressMask);
  XMapWindow(d, w);
  XRaiseWindow(d, w);
  XFlush(d);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != KeyPress) continue;
    char text[32];
    KeySym sym = 0;
    const int n = XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
    if (sym == XK_Escape) break;
    std::printf("%lx ", sym);
    for (int i = 0; i < n; ++i) {
      std::printf("%02x", static_cast<unsigned char>(text[i]));
    }
    std::printf("%s %x\n", n == 0 ? "-" : "", e.xkey.state);
    std::fflush(stdout);
  }
  XCloseDisplay(d);
  return 0;
}
