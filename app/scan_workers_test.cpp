#include "app/scan_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace torvane {
namespace {

using namespace std::chrono_literals;

// A job that runs until its channel is cancelled, then publishes a result
// holding one group per streamed hand-over it made.
void until_cancelled(WorkerChannel& ch) {
  FileGroup g;
  g.path = "a";
  ch.hand_over(g);
  while (!ch.cancel.load()) std::this_thread::sleep_for(1ms);
  ScanResult r;
  r.cancelled = true;
  ch.publish(std::move(r));
}

// Whether `done` returns true within five seconds; it is called until then.
template <typename F>
bool eventually(F done) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(ScanWorkers, AStartTellsTheRunningJobToStopWithoutWaitingForIt) {
  ScanWorkers w;
  EXPECT_EQ(w.current(), nullptr);
  auto release = std::make_shared<std::atomic<bool>>(false);
  // The first job ignores its cancel until released: the start after it
  // must not wait for it.
  WorkerChannel& first = w.start(1, [release](WorkerChannel& ch) {
    while (!release->load()) std::this_thread::sleep_for(1ms);
    ch.publish(ScanResult{});
  });
  WorkerChannel& second = w.start(2, until_cancelled);
  EXPECT_TRUE(first.cancel.load());
  EXPECT_FALSE(second.cancel.load());
  EXPECT_EQ(w.current(), &second);
  EXPECT_EQ(w.current()->gen, 2);
  EXPECT_EQ(w.unjoined(), 2u);

  // The streamed group and, after the cancel, the result come through the
  // current channel, each taken once.
  EXPECT_TRUE(eventually([&] { return !second.take_streamed().empty(); }));
  EXPECT_TRUE(second.take_streamed().empty());
  second.cancel = true;
  std::optional<ScanResult> r;
  EXPECT_TRUE(eventually([&] { return (r = second.take_result()).has_value(); }));
  EXPECT_TRUE(r->cancelled);
  EXPECT_FALSE(second.take_result().has_value());

  // Only ended jobs are joined.
  EXPECT_TRUE(eventually([&] {
    w.reap();
    return w.unjoined() == 1;
  }));
  release->store(true);
  EXPECT_TRUE(eventually([&] {
    w.reap();
    return w.unjoined() == 0;
  }));
}

TEST(ScanWorkers, StopWaitsOnlyAsLongAsItIsAllowed) {
  {
    ScanWorkers w;
    w.start(1, until_cancelled);
    w.start(2, until_cancelled);
    EXPECT_TRUE(w.stop(5s));
    EXPECT_EQ(w.unjoined(), 0u);
  }
  // A job that does not stop in time is left running on its own; it keeps
  // its channel.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  {
    ScanWorkers w;
    w.start(1, [release, ended](WorkerChannel& ch) {
      while (!release->load()) std::this_thread::sleep_for(1ms);
      ch.publish(ScanResult{});
      ended->store(true);
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(w.stop(50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 50ms);
    EXPECT_EQ(w.unjoined(), 0u);
  }
  release->store(true);
  EXPECT_TRUE(eventually([&] { return ended->load(); }));
}

}  // namespace
}  // namespace torvane
