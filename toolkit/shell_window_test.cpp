// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "toolkit/shell_window.h"

#include <string>

#include "draw/testutil.h"

namespace torvane {
namespace {

// What the window manager reads: the title, the size hints and the close
// protocol.
TEST(ShellWindow, CarriesTitleSizeHintsAndProtocol) {
  Display* display = testing::test_display();
  ShellSpec spec;
  spec.title = "shell test";
  spec.x = 7;
  spec.width = 200;
  spec.height = 100;
  ShellWindow x;
  std::string err;
  ASSERT_TRUE(open_shell_window(display, spec, x, err)) << err;
  char* name = nullptr;
  ASSERT_NE(XFetchName(display, x.window, &name), 0);
  EXPECT_STREQ(name, "shell test");
  XFree(name);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_NE(XGetWMNormalHints(display, x.window, &hints, &supplied), 0);
  EXPECT_EQ(hints.flags & (PPosition | PSize), PPosition | PSize);
  EXPECT_EQ(hints.x, 7);
  EXPECT_EQ(hints.width, 200);
  EXPECT_EQ(hints.height, 100);
  Atom* protocols = nullptr;
  int count = 0;
  ASSERT_NE(XGetWMProtocols(display, x.window, &protocols, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(protocols[0], x.wm_delete);
  XFree(protocols);
  XDestroyWindow(display, x.window);
  XSync(display, True);
}

}  // namespace
}  // namespace torvane
