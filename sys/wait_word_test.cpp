#include "sys/wait_word.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace torvane {
namespace {

// Threads that take turns on one word, each waiting for its turn: a lost
// wake-up stops the round.
TEST(WaitWord, TakingTurnsLosesNoWakeUp) {
  for (int players : {2, 3, 5}) {
    WaitWord turn;
    constexpr uint32_t kTurns = 20000;
    std::vector<std::thread> threads;
    for (int p = 0; p < players; ++p) {
      threads.emplace_back([&turn, p, players] {
        for (uint32_t t = static_cast<uint32_t>(p); t < kTurns;
             t += static_cast<uint32_t>(players)) {
          for (uint32_t now = turn.load(); now != t; now = turn.load())
            turn.wait(now);
          turn.store(t + 1);
          turn.notify_all();
        }
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(turn.load(), kTurns) << players << " players";
  }
}

TEST(WaitWord, ReturnsAtOnceWhenTheWordDiffers) {
  WaitWord w;
  w.store(3);
  w.wait(2);
  w.notify_one();  // no sleeper: nothing to wake
  EXPECT_EQ(w.load(), 3u);
}

}  // namespace
}  // namespace torvane
