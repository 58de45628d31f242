// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/clipboard.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "draw/testutil.h"
#include "toolkit/shell_window.h"

namespace torvane {
namespace {

// A window on a connection of its own, whose events a thread hands to
// `serve` until the owner is destroyed: the other program of a paste.
class Owner {
 public:
  explicit Owner(std::function<void(Display*, Window, const XEvent&)> serve)
      : display_(XOpenDisplay(nullptr)), serve_(std::move(serve)) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0,
                                  10, 10, 0, 0, 0);
    XSelectInput(display_, window_, PropertyChangeMask);
    XSync(display_, False);
    thread_ = std::thread([this] {
      while (!stop_) {
        while (XPending(display_) > 0) {
          XEvent e;
          XNextEvent(display_, &e);
          serve_(display_, window_, e);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~Owner() {
    stop_ = true;
    thread_.join();
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  // Takes `selection`; the owner's thread is not yet running its loop
  // against this call, since it only reads events.
  void own(const char* selection) {
    XSetSelectionOwner(display_, XInternAtom(display_, selection, False),
                       window_, CurrentTime);
    XSync(display_, False);
  }

 private:
  Display* display_;
  Window window_ = 0;
  std::function<void(Display*, Window, const XEvent&)> serve_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Answers a request for `target` with `bytes` of type `type`, others with
// a refusal; with `incr`, sends the bytes as an INCR transfer in pieces of
// 64 KiB.
struct Answer {
  std::string target = "UTF8_STRING";
  std::string type = "UTF8_STRING";
  std::string bytes;
  bool incr = false;
  bool silent = false;  // never answers at all

  std::size_t sent = 0;
  Window requestor = 0;
  Atom property = 0;

  void operator()(Display* d, Window, const XEvent& e) {
    const Atom type_atom = XInternAtom(d, type.c_str(), False);
    if (e.type == SelectionRequest && !silent) {
      const XSelectionRequestEvent& r = e.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = r.requestor;
      reply.xselection.selection = r.selection;
      reply.xselection.target = r.target;
      reply.xselection.time = r.time;
      reply.xselection.property = None;
      if (r.target == XInternAtom(d, target.c_str(), False)) {
        if (incr) {
          requestor = r.requestor;
          property = r.property;
          sent = 0;
          XSelectInput(d, requestor, PropertyChangeMask);
          const long size = static_cast<long>(bytes.size());
          XChangeProperty(d, requestor, property,
                          XInternAtom(d, "INCR", False), 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(&size), 1);
        } else {
          XChangeProperty(d, r.requestor, r.property, type_atom, 8,
                          PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
        }
        reply.xselection.property = r.property;
      }
      XSendEvent(d, r.requestor, False, 0, &reply);
      XFlush(d);
    } else if (e.type == PropertyNotify && incr &&
               e.xproperty.window == requestor &&
               e.xproperty.atom == property &&
               e.xproperty.state == PropertyDelete) {
      const std::size_t n = std::min<std::size_t>(65536, bytes.size() - sent);
      XChangeProperty(d, requestor, property, type_atom, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data() + sent),
                      static_cast<int>(n));
      sent += n;
      if (n == 0) incr = false;  // the empty piece ends the transfer
      XFlush(d);
    }
  }
};

class ClipboardTest : public ::testing::Test {
 protected:
  ClipboardTest() {
    ShellSpec spec;
    spec.width = spec.height = 10;
    std::string err;
    EXPECT_TRUE(open_shell_window(display, spec, x, err)) << err;
  }
  ~ClipboardTest() override {
    XDestroyWindow(display, x.window);
    XSync(display, True);
  }

  Display* display = testing::test_display();
  ShellWindow x;
};

// What a paste gets from another program: its UTF-8, its Latin-1 STRING
// when it has no UTF8_STRING, a transfer of 1 MiB in pieces; and what it
// refuses, changing nothing and saying why.
TEST_F(ClipboardTest, PastesWhatTheOwnerGivesAndRefusesBadText) {
  struct Case {
    const char* name;
    const char* type;  // the target answered, and the type of the answer
    std::string bytes;
    bool incr;
    bool silent;
    bool ok;
    std::string want;     // the text pasted
    std::string refusal;  // the status text, or empty
  };
  const std::string mib(kMaxPaste, 'x');
  const Case cases[] = {
      {"UTF-8", "UTF8_STRING", "h\xc3\xa9llo\nsecond", false, false, true,
       "h\xc3\xa9llo\nsecond", ""},
      {"STRING is Latin-1", "STRING", "caf\xe9", false, false, true,
       "caf\xc3\xa9", ""},
      {"INCR up to 1 MiB", "UTF8_STRING", mib, true, false, true, mib, ""},
      {"over 1 MiB", "UTF8_STRING", mib + "y", true, false, false, "",
       "paste refused: the text is over 1 MiB"},
      {"NUL bytes", "UTF8_STRING", std::string("a\0b", 3), false, false,
       false, "", "paste refused: the text holds NUL bytes"},
      {"not UTF-8", "UTF8_STRING", "caf\xe9", false, false, false, "",
       "paste refused: the text is not UTF-8"},
      {"an owner that never answers", "UTF8_STRING", "", false, true, false,
       "", "paste: the clipboard's owner did not answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer;
    answer.target = answer.type = c.type;
    answer.bytes = c.bytes;
    answer.incr = c.incr;
    answer.silent = c.silent;
    Owner owner(answer);
    owner.own("CLIPBOARD");
    Clipboard board(display, x.window);
    std::string refusal;
    board.refused = [&](const std::string& why) { refusal = why; };
    std::string text = "before";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(board.take(Selection::kClipboard, text), c.ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(5));
    const std::string& want = c.ok ? c.want : std::string("before");
    EXPECT_TRUE(text == want) << text.size() << " bytes, not " << want.size();
    EXPECT_EQ(refusal, c.refusal);
  }
}

// With no owner a paste is nothing, at once and without a word.
TEST_F(ClipboardTest, NoOwnerPastesNothing) {
  Owner owner(Answer{});
  owner.own("PRIMARY");
  XSetSelectionOwner(display, XInternAtom(display, "PRIMARY", False), None,
                     CurrentTime);
  Clipboard board(display, x.window);
  std::string refusal, text;
  board.refused = [&](const std::string& why) { refusal = why; };
  EXPECT_FALSE(board.take(Selection::kPrimary, text));
  EXPECT_EQ(refusal, "");
}

// Offering answers other programs' requests for every target it names,
// in UTF-8 or Latin-1, refuses others, and ends at SelectionClear.
TEST_F(ClipboardTest, AnOfferAnswersRequestsUntilAnotherOwnerTakesIt) {
  Clipboard board(display, x.window);
  board.offer(Selection::kClipboard, "gr\xc3\xbc\xc3\x9f \xe2\x82\xac");
  std::string own;
  EXPECT_TRUE(board.take(Selection::kClipboard, own));
  EXPECT_EQ(own, "gr\xc3\xbc\xc3\x9f \xe2\x82\xac");

  // The other program asks on its own connection; this side answers as
  // the shell does, from its event queue.
  Display* other = XOpenDisplay(nullptr);
  const Window requestor =
      XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  auto ask = [&](const char* target, std::string& type) {
    const Atom prop = XInternAtom(other, "GOT", False);
    XConvertSelection(other, XInternAtom(other, "CLIPBOARD", False),
                      XInternAtom(other, target, False), prop, requestor,
                      CurrentTime);
    XFlush(other);
    for (int i = 0; i < 500; ++i) {
      XSync(display, False);
      while (XPending(display) > 0) {
        XEvent e;
        XNextEvent(display, &e);
        board.handle(e);
      }
      XEvent reply;
      if (XCheckTypedWindowEvent(other, requestor, SelectionNotify, &reply)) {
        if (reply.xselection.property == None) return std::string("(refused)");
        Atom actual;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(other, requestor, prop, 0, 1000, True,
                           AnyPropertyType, &actual, &format, &n, &after,
                           &data);
        char* name = XGetAtomName(other, actual);
        type = name;
        XFree(name);
        std::string bytes;
        if (format == 32) {
          for (unsigned long k = 0; k < n; ++k) {
            char* a = XGetAtomName(other, reinterpret_cast<Atom*>(data)[k]);
            bytes += std::string(bytes.empty() ? "" : " ") + a;
            XFree(a);
          }
        } else {
          bytes.assign(reinterpret_cast<char*>(data), n);
        }
        XFree(data);
        return bytes;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::string("(no answer)");
  };
  std::string type;
  EXPECT_EQ(ask("TARGETS", type), "TARGETS UTF8_STRING STRING TEXT");
  EXPECT_EQ(ask("UTF8_STRING", type), "gr\xc3\xbc\xc3\x9f \xe2\x82\xac");
  EXPECT_EQ(type, "UTF8_STRING");
  EXPECT_EQ(ask("TEXT", type), "gr\xc3\xbc\xc3\x9f \xe2\x82\xac");
  EXPECT_EQ(ask("STRING", type), "gr\xfc\xdf ?");
  EXPECT_EQ(type, "STRING");
  EXPECT_EQ(ask("image/png", type), "(refused)");

  // Another owner takes CLIPBOARD: the offer is given up.
  XSetSelectionOwner(other, XInternAtom(other, "CLIPBOARD", False), requestor,
                     CurrentTime);
  XSync(other, False);
  XSync(display, False);
  while (XPending(display) > 0) {
    XEvent e;
    XNextEvent(display, &e);
    board.handle(e);
  }
  std::string after;
  EXPECT_FALSE(board.take(Selection::kClipboard, after));  // nobody answers
  XDestroyWindow(other, requestor);
  XCloseDisplay(other);
}

}  // namespace
}  // namespace torvane
