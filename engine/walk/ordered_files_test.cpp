#include "engine/walk/ordered_files.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace torvane {
namespace {

struct Done {
  std::string path;
  size_t bytes() const { return path.size(); }
};

// Work that takes a random few microseconds, so that workers finish out of
// order.
Done slow_echo(const std::string& path) {
  thread_local std::mt19937 rng(std::random_device{}());
  std::this_thread::sleep_for(std::chrono::microseconds(rng() % 200));
  return Done{path};
}

TEST(OrderedFiles, DeliversInTheOrderAddedAndBeginsEachFileFirst) {
  for (int threads : {1, 2, 3, 8}) {
    std::vector<std::string> events;
    OrderedFiles<Done> files(
        threads,
        [](const WalkFile& file, FileBuffer&) { return slow_echo(file.path); },
        [&](Done& d) {
          events.push_back("deliver " + d.path);
          return true;
        },
        [&] {
          events.push_back("begin");
          return true;
        });
    std::vector<std::string> want;
    for (int i = 0; i < 300; ++i) {
      const std::string path = std::to_string(i);
      ASSERT_TRUE(files.add(path));
      want.push_back("begin");
      want.push_back("deliver " + path);
    }
    files.finish();
    EXPECT_EQ(events, want) << threads << " threads";
  }
}

TEST(OrderedFiles, StopsStartingFilesOnceDeliveryOrBeginSaysStop) {
  for (int threads : {1, 2, 8}) {
    for (bool by_begin : {false, true}) {
      std::atomic<int> worked{0};
      int delivered = 0, begun = 0;
      OrderedFiles<Done> files(
          threads,
          [&](const WalkFile& file, FileBuffer&) {
            ++worked;
            return slow_echo(file.path);
          },
          [&](Done&) { return ++delivered < 10 || by_begin; },
          [&] { return ++begun <= 10 || !by_begin; });
      // Enough to fill the window well past the stop.
      const int most = static_cast<int>(2 * files.window()) + 100;
      int added = 0;
      while (added < most && files.add(std::to_string(added))) ++added;
      files.finish();
      const std::string name =
          std::to_string(threads) + (by_begin ? " threads, begin" : " threads");
      EXPECT_EQ(delivered, 10) << name;
      EXPECT_EQ(begun, by_begin ? 11 : 10) << name;
      // Nothing is started past the window ahead of the stop.
      EXPECT_LE(worked.load(), 11 + static_cast<int>(files.window())) << name;
      EXPECT_LT(added, most) << name;
    }
  }
}

TEST(OrderedFiles, KeepsTheWindowAndGivesEachWorkerItsOwnBuffer) {
  std::atomic<int> in_hand{0}, most{0};
  std::mutex mu;
  std::set<FileBuffer*> buffers;
  OrderedFiles<Done> files(
      4,
      [&](const WalkFile& file, FileBuffer& buffer) {
        {
          std::lock_guard<std::mutex> lk(mu);
          buffers.insert(&buffer);
        }
        return slow_echo(file.path);
      },
      [&](Done&) {
        --in_hand;
        return true;
      });
  for (int i = 0; i < 500; ++i) {
    ++in_hand;
    int seen = in_hand.load();
    int prev = most.load();
    while (seen > prev && !most.compare_exchange_weak(prev, seen)) {
    }
    files.add(std::to_string(i));
  }
  files.finish();
  EXPECT_LE(most.load(), static_cast<int>(files.window()) + 1);
  // The four workers' and the caller's, which works while it waits.
  EXPECT_LE(buffers.size(), 5u);
}

// A caller that must wait for a result works on the files no worker has
// taken: here each worker holds its first file until every other file is
// done, which only the caller is left to do.
TEST(OrderedFiles, CallerThatWaitsWorksOnTheFilesNobodyTook) {
  constexpr int kThreads = 2, kFiles = 10;
  std::mutex mu;
  std::condition_variable others_done;
  int done = 0;
  std::set<std::thread::id> held;
  std::vector<std::string> delivered;
  OrderedFiles<Done> files(
      kThreads,
      [&](const WalkFile& file, FileBuffer&) {
        std::unique_lock<std::mutex> lk(mu);
        if (held.size() < kThreads &&
            held.insert(std::this_thread::get_id()).second) {
          others_done.wait(lk, [&] { return done == kFiles - kThreads; });
        } else {
          if (++done == kFiles - kThreads) others_done.notify_all();
        }
        return Done{file.path};
      },
      [&](Done& d) {
        delivered.push_back(d.path);
        return true;
      });
  std::vector<std::string> want;
  for (int i = 0; i < kFiles; ++i) {
    want.push_back(std::to_string(i));
    ASSERT_TRUE(files.add(want.back()));
  }
  files.finish();
  EXPECT_EQ(delivered, want);
}

// The caller wakes one worker for a batch and each worker that takes a file
// wakes the next while files are left: if that hand-on were lost, this would
// never finish, as each of the first files waits until every worker holds one.
TEST(OrderedFiles, WakesEveryWorkerForOneBatch) {
  for (int threads : {2, 4, 8}) {
    std::mutex mu;
    std::condition_variable all_in;
    int inside = 0;
    int delivered = 0;
    OrderedFiles<Done> files(
        threads,
        [&](const WalkFile& file, FileBuffer&) {
          std::unique_lock<std::mutex> lk(mu);
          if (++inside == threads) all_in.notify_all();
          all_in.wait(lk, [&] { return inside >= threads; });
          return Done{file.path};
        },
        [&](Done&) {
          ++delivered;
          return true;
        });
    const int count = static_cast<int>(OrderedFiles<Done>::kBatch);
    for (int i = 0; i < count; ++i) ASSERT_TRUE(files.add(std::to_string(i)));
    files.finish();
    EXPECT_EQ(delivered, count) << threads << " threads";
  }
}

}  // namespace
}  // namespace torvane
