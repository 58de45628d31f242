// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "draw/cache_switch.h"

#include <unistd.h>

#include <cstdlib>

#include "draw/color_cache.h"
#include "draw/font_cache.h"
#include "draw/testutil.h"

namespace xf {
namespace {

using torvane::testing::test_display;
using torvane::testing::xlib_calls;

// Asks twice for one colour and one font, and reports how often each reached
// Xlib: colour calls + 10 * font calls (11 when caching, 22 when not).
int calls_for_two_requests(const char* value) {
  if (value == nullptr) {
    unsetenv("VANTOR_NO_CACHE");
  } else {
    setenv("VANTOR_NO_CACHE", value, 1);
  }
  Display* d = test_display();
  for (int i = 0; i < 2; ++i) {
    alloc_color_cached(d, DefaultScreen(d), 1, 2, 3);
    load_font_cached(d, "fixed");
  }
  // Read once: changing the variable later has no effect.
  setenv("VANTOR_NO_CACHE",
         value != nullptr && std::string(value) == "on" ? "off" : "on", 1);
  alloc_color_cached(d, DefaultScreen(d), 1, 2, 3);
  if (caching_enabled() != (xlib_calls().alloc_color == 1)) return 99;
  return xlib_calls().alloc_color + 10 * xlib_calls().load_font;
}

struct SwitchCase {
  const char* value;  // null: no variable
  bool caching;
};

TEST(CacheSwitchDeathTest, OnlyExactly1OrOnTurnsCachingOff) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SwitchCase cases[] = {
      {nullptr, true}, {"1", false},  {"on", false}, {"ON", true}, {"0", true},
      {"", true},      {"on ", true}, {"yes", true}, {"11", true},
  };
  for (const SwitchCase& c : cases) {
    // With caching the third colour request is a hit too.
    const int expected = c.caching ? 1 + 10 : 3 + 20;
    EXPECT_EXIT(_exit(calls_for_two_requests(c.value)),
                ::testing::ExitedWithCode(expected), "")
        << (c.value ? c.value : "(unset)");
  }
}

}  // namespace
}  // namespace xf
