#include "engine/walk/walk_ahead.h"

#include <algorithm>
#include <utility>

namespace torvane {

WalkAhead::WalkAhead(int helpers, ListDir list, JoinPath join,
                     const std::string& root, size_t room, size_t dir_room)
    : list_(std::move(list)),
      join_(std::move(join)),
      root_(std::make_unique<Dir>(root)),
      room_(room),
      dir_room_(dir_room),
      helper_count_(helpers > 0 ? static_cast<size_t>(helpers) : 0) {
  stack_.push_back(root_.get());
  for (int i = 0; i < helpers; ++i) helpers_.emplace_back([this] { run(); });
}

WalkAhead::~WalkAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

void WalkAhead::list(Dir& dir) {
  dir.listing_ = list_(dir.path_);
  for (const DirListing::Entry& e : dir.listing_.entries) {
    if (e.dir)
      dir.subdirs_.push_back(std::make_unique<Dir>(join_(dir.path_, e.name)));
  }
}

void WalkAhead::publish(Dir& dir) {
  dir.state_ = State::kListed;
  held_ += dir.listing_.entries.size();
  for (size_t k = dir.subdirs_.size(); k-- > 0;)
    stack_.push_back(dir.subdirs_[k].get());
}

DirListing& WalkAhead::take(Dir& dir) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (dir.state_ == State::kQueued) {
    // No helper is to find it any more: it is near the top, as the walk
    // takes directories about in the order they were queued.
    stack_.erase(std::find(stack_.rbegin(), stack_.rend(), &dir).base() - 1);
    dir.state_ = State::kListing;
    lock.unlock();
    list(dir);
    lock.lock();
    publish(dir);
    lock.unlock();
    wake_helpers(dir.subdirs_.size());
    return dir.listing_;
  }
  awaited_ = &dir;
  listing_done_.wait(lock, [&dir] { return dir.state_ == State::kListed; });
  awaited_ = nullptr;
  // Helpers held back by the room are woken once a quarter of it is free,
  // not for every directory taken.
  const bool wake = ahead_-- == dir_room_ - dir_room_ / 4;
  lock.unlock();
  if (wake) work_ready_.notify_all();
  return dir.listing_;
}

void WalkAhead::wake_helpers(size_t n) {
  // Waking every helper for one directory would have all but one find
  // nothing to do.
  if (n == 0 || helper_count_ == 0) return;
  if (n >= helper_count_) {
    work_ready_.notify_all();
    return;
  }
  for (size_t i = 0; i < n; ++i) work_ready_.notify_one();
}

WalkAhead::Dir& WalkAhead::subdir(Dir& dir, size_t k) {
  return *dir.subdirs_[k];
}

void WalkAhead::release(Dir& dir) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wake = held_ >= room_;
    held_ -= dir.listing_.entries.size();
    wake = wake && held_ < room_;
  }
  // Every subdirectory has been taken, so no helper holds any of them.
  dir.listing_ = DirListing();
  dir.subdirs_.clear();
  if (wake) work_ready_.notify_all();
}

void WalkAhead::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] {
      return stopped_ ||
             (!stack_.empty() && held_ < room_ && ahead_ < dir_room_);
    });
    if (stopped_) return;
    Dir& dir = *stack_.back();
    stack_.pop_back();
    dir.state_ = State::kListing;
    lock.unlock();
    list(dir);
    lock.lock();
    publish(dir);
    ++ahead_;
    if (awaited_ == &dir) listing_done_.notify_one();
    // This helper takes one of them itself.
    if (dir.subdirs_.size() > 1) wake_helpers(dir.subdirs_.size() - 1);
  }
}

}  // namespace torvane
