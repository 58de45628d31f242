// The listing ahead of a walk, on a made-up tree: the walk visits what one
// thread listing each directory on arrival visits, in that order, whatever
// the number of helpers, the room they have and where the walk stops.
#include "engine/walk/walk_ahead.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace torvane {
namespace {

// A directory "P" of the made-up tree holds the files "P/f0".."P/f{n-1}"
// and the directories "P/d0".."P/d{m-1}", n and m drawn from a hash of P,
// down to kDepth levels. Directories whose path hashes to 0 mod 11 end the
// walk (a listing error) and those at 0 mod 13 carry a warning.
constexpr int kDepth = 5;

size_t hash_of(const std::string& path) {
  return std::hash<std::string>{}(path);
}

DirListing made_up(const std::string& path) {
  // Random short pauses, so that helpers finish out of order.
  thread_local std::mt19937 rng(std::random_device{}());
  if (rng() % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 50));
  DirListing l;
  const size_t h = hash_of(path);
  const int depth = static_cast<int>(std::count(path.begin(), path.end(), '/'));
  const int files = static_cast<int>(h % 5);
  const int dirs = depth < kDepth ? 1 + static_cast<int>((h / 5) % 4) : 0;
  for (int i = 0; i < files; ++i) l.entries.push_back({"f" + std::to_string(i), false});
  for (int i = 0; i < dirs; ++i) l.entries.push_back({"d" + std::to_string(i), true});
  if (h % 13 == 0) l.warning = "warn " + path;
  return l;
}

std::string join(const std::string& dir, const std::string& name) {
  return dir + "/" + name;
}

// The walk as files.cpp makes it, recording what it visits and passes on;
// stops after `stop_after` files, and with a listing error only when
// `errors`.
struct Walker {
  WalkAhead& ahead;
  bool errors;
  size_t stop_after;
  std::vector<std::string> seen;

  bool walk(WalkAhead::Dir& dir, const std::string& path) {
    const DirListing& l = ahead.take(dir);
    if (!l.warning.empty()) seen.push_back(l.warning);
    size_t k = 0;
    for (const DirListing::Entry& e : l.entries) {
      const std::string p = join(path, e.name);
      if (e.dir) {
        if (!walk(ahead.subdir(dir, k++), p)) return false;
      } else {
        seen.push_back(p);
        if (seen.size() >= stop_after) return false;
      }
    }
    const bool ok = !errors || hash_of(path) % 11 != 0;
    ahead.release(dir);
    return ok;
  }
};

std::vector<std::string> walk_with(int helpers, size_t room, bool errors,
                                   size_t stop_after = SIZE_MAX) {
  WalkAhead ahead(helpers, made_up, join, "r", room);
  Walker w{ahead, errors, stop_after, {}};
  w.walk(ahead.root(), "r");
  return w.seen;
}

TEST(WalkAhead, VisitsWhatOneThreadVisitsInTheSameOrder) {
  const size_t full = walk_with(0, WalkAhead::kHeldEntries, false).size();
  ASSERT_GT(full, 200u);
  for (bool errors : {false, true}) {
    const std::vector<std::string> one = walk_with(0, WalkAhead::kHeldEntries, errors);
    if (errors) {
      ASSERT_LT(one.size(), full);  // an error ended the walk
    }
    for (int helpers : {1, 2, 7, 16}) {
      for (size_t room : {size_t{1}, size_t{10}, WalkAhead::kHeldEntries}) {
        EXPECT_EQ(walk_with(helpers, room, errors), one)
            << helpers << " helpers, room " << room << (errors ? ", errors" : "");
      }
    }
  }
}

TEST(WalkAhead, AWalkThatStopsSeesAPrefixAndEndsItsHelpers) {
  const std::vector<std::string> all = walk_with(0, WalkAhead::kHeldEntries, false);
  for (int helpers : {1, 7, 16}) {
    for (size_t stop_after : {size_t{1}, size_t{7}, all.size() / 2}) {
      const std::vector<std::string> seen =
          walk_with(helpers, WalkAhead::kHeldEntries, false, stop_after);
      EXPECT_EQ(seen, std::vector<std::string>(all.begin(), all.begin() + seen.size()))
          << helpers << " helpers, stop after " << stop_after;
    }
  }
}

}  // namespace
}  // namespace torvane
