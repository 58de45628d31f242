#include "sys/threads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/test_support.h"

namespace torvane {
namespace {

TEST(Threads, ReadsTheSettingOrFallsBackToTheHardwareCount) {
  const struct {
    const char* value;
    unsigned hardware;
    int threads;
    bool warned;
  } cases[] = {
      {nullptr, 15, 15, false},
      {"", 15, 15, false},
      {"1", 15, 1, false},
      {"8", 15, 8, false},
      {"256", 4, 256, false},
      {nullptr, 0, 1, false},      // an unknown hardware count
      {nullptr, 1000, 256, false},  // no more than the largest setting
      {"0", 15, 15, true},
      {"-2", 15, 15, true},
      {"257", 15, 15, true},
      {"4x", 15, 15, true},
      {" 4", 15, 15, true},
      {"four", 15, 15, true},
      {"99999999999999999999", 15, 15, true},
  };
  for (const auto& c : cases) {
    const ThreadSetting s = parse_thread_setting(c.value, c.hardware);
    const std::string shown = c.value ? c.value : "(unset)";
    EXPECT_EQ(s.threads, c.threads) << shown;
    EXPECT_EQ(!s.warning.empty(), c.warned) << shown;
  }
  EXPECT_EQ(parse_thread_setting("four", 15).warning,
            "TORVANE_THREADS=\"four\" is not a whole number from 1 to 256; "
            "using 15 thread(s)");
}

std::vector<std::string> heard;

void hear(std::string_view warning) { heard.emplace_back(warning); }

TEST(Threads, HandsTheWarningOfABadSettingToItsHandlerOnce) {
  set_thread_warning_handler(hear);
  testing::ScopedEnv env("TORVANE_THREADS", "lots");
  EXPECT_GE(search_threads(), 1);
  EXPECT_GE(search_threads(), 1);
  set_thread_warning_handler(nullptr);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].rfind("TORVANE_THREADS=\"lots\" is not a whole number", 0),
            0u)
      << heard[0];
}

}  // namespace
}  // namespace torvane
