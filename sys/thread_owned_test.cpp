#include "sys/thread_owned.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace torvane {
namespace {

std::atomic<int> made{0}, destroyed{0};

struct Counted {
  Counted() { ++made; }
  ~Counted() { ++destroyed; }
  std::vector<int> payload = std::vector<int>(1000, 7);  // storage of its own
};

TEST(ThreadOwned, OneObjectPerThreadDestroyedWhenTheThreadEnds) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 3; ++round) {
    made = 0;
    destroyed = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([] {
        Counted& first = thread_owned<Counted>();
        EXPECT_EQ(&thread_owned<Counted>(), &first);
        EXPECT_EQ(first.payload[999], 7);
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(made.load(), kThreads);
    EXPECT_EQ(destroyed.load(), kThreads);
  }
}

}  // namespace
}  // namespace torvane
