// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/event_loop.h"

#include <string>
#include <vector>

#include "draw/testutil.h"

namespace torvane {
namespace {

// A window that records what the loop asks of it.
struct Recorder {
  Display* display = nullptr;
  Window window = 0;
  Atom wm_delete = 0;
  bool running = true;
  bool dirty = false;
  std::vector<std::string> log;
  int passes = 0;
  int64_t last_now = -1;

  void on_expose(const XEvent&) {
    log.push_back("expose");
    dirty = true;
  }
  void on_client(const XEvent& e) {
    if (is_close_request(e, wm_delete)) {
      log.push_back("close");
      running = false;
    } else {
      log.push_back("client");
    }
  }
  void route(const XEvent& e) {
    static constexpr EventRoute<Recorder> kRoutes[] = {
        {Expose, &Recorder::on_expose},
        {ClientMessage, &Recorder::on_client},
    };
    if (!dispatch_event(*this, kRoutes, e)) log.push_back("ignored");
  }
  void after_events(int64_t now) {
    EXPECT_GE(now, last_now);
    last_now = now;
    ++passes;
    log.push_back("after");
  }
  void redraw() { log.push_back("redraw"); }
};

XEvent client_message(Display* d, Window w, Atom type, long word) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = w;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = word;
  return e;
}

TEST(EventLoop, RoutesEveryPendingEventThenRunsThePassAndEndsOnClose) {
  Display* d = testing::test_display();
  const int screen = DefaultScreen(d);
  Recorder r;
  r.display = d;
  r.window = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 50, 50, 0,
                                 BlackPixel(d, screen), WhitePixel(d, screen));
  r.wm_delete = watch_close_request(d, r.window);
  ASSERT_NE(r.wm_delete, 0u);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);

  // An Expose, a message that is not the close request and a MapNotify
  // that the table does not route, then the close request; all are
  // pending before the first pass, so one pass takes them all.
  XEvent expose{};
  expose.xexpose.type = Expose;
  expose.xexpose.window = r.window;
  XSendEvent(d, r.window, False, 0, &expose);
  XEvent other = client_message(d, r.window, protocols, 12345);
  XSendEvent(d, r.window, False, 0, &other);
  XEvent map{};
  map.xmap.type = MapNotify;
  map.xmap.window = r.window;
  XSendEvent(d, r.window, False, 0, &map);
  XEvent close = client_message(d, r.window, protocols,
                                static_cast<long>(r.wm_delete));
  XSendEvent(d, r.window, False, 0, &close);
  XSync(d, False);

  run_event_loop(d, r);
  EXPECT_EQ(r.log, (std::vector<std::string>{"expose", "client", "ignored",
                                             "close", "after", "redraw"}));
  EXPECT_EQ(r.passes, 1);
  XDestroyWindow(d, r.window);
}

TEST(EventLoop, QuietPassesRedrawOnlyWhenSomethingChanged) {
  Display* d = testing::test_display();
  XSync(d, True);  // nothing pending
  struct Quiet : Recorder {
    void after_events(int64_t now) {
      Recorder::after_events(now);
      if (passes == 2) dirty = true;
      if (passes == 3) running = false;
    }
  } q;
  run_event_loop(d, q);
  EXPECT_EQ(q.log, (std::vector<std::string>{"after", "after", "redraw",
                                             "after"}));
}

}  // namespace
}  // namespace torvane
