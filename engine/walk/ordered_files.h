// Works on files on several threads and hands the results back in the order
// the files were given. The caller feeds files with add() in walk order; each
// is read and searched by `work` on a worker thread, and `deliver` receives
// the results on the caller's thread, one file after another in that same
// order, so that what the caller prints or collects is exactly what a single
// thread working through the files would produce.
//
// At most window() files are in hand at once (queued, being worked on, or
// done and waiting for their turn), and no file is queued while the results
// waiting for their turn hold more than kHeldBytes (as Result::bytes() counts
// them), nor while the files in hand come from three quarters of
// held_dirs_room() directories or more (each may hold its directory open:
// see files.h). Memory thus stays under
// kHeldBytes plus, per thread, its file buffer and the result it is making. With one thread no worker is started:
// add() runs `work` and `deliver` at once on the caller's thread.
//
// Files are handed to the workers in batches. A worker with nothing to do
// sleeps (it never spins); the caller wakes one sleeping worker per batch,
// and a worker that takes a file while a batch or more is waiting wakes the
// next, so the wake-ups are spread over the workers instead of all falling
// on the caller, and no worker is woken for a file that another takes
// soon. A caller that must wait for a result works on the files no worker
// has taken yet, and sleeps only when there are none; meanwhile a worker
// that takes a file wakes the next while any file is left.
//
// `begin`, when given, is called on the caller's thread for each file in
// turn once every file before it has been delivered: the point at which a
// single thread would start reading it. Its result is delivered after that.
//
// Once `begin` or `deliver` returns false, nothing more is begun or
// delivered, no queued file is started, and add() returns false; files
// already being worked on finish and their results are dropped.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/walk/files.h"
#include "sys/wait_word.h"

namespace torvane {

template <class Result>
class OrderedFiles {
 public:
  static constexpr size_t kWindowPerThread = 256;
  static constexpr size_t kHeldBytes = size_t{16} << 20;
  static constexpr size_t kBatch = 16;

  // Runs on a worker thread, or on the caller's while it waits for a
  // result; `buffer` is that thread's own.
  using Work = std::function<Result(const WalkFile& file, FileBuffer& buffer)>;
  // Run on the caller's thread, in add() order; false stops everything.
  using Deliver = std::function<bool(Result& result)>;
  using Begin = std::function<bool()>;

  OrderedFiles(int threads, Work work, Deliver deliver, Begin begin = nullptr)
      : work_(std::move(work)),
        deliver_(std::move(deliver)),
        begin_(std::move(begin)),
        slots_(threads > 1 ? kWindowPerThread * static_cast<size_t>(threads) : 1),
        dir_room_(held_dirs_room() - held_dirs_room() / 4) {
    if (threads <= 1) return;
    workers_.reserve(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { run(); });
  }

  ~OrderedFiles() {
    stop();
    for (std::thread& t : workers_) t.join();
  }

  OrderedFiles(const OrderedFiles&) = delete;
  OrderedFiles& operator=(const OrderedFiles&) = delete;

  size_t window() const { return slots_.size(); }

  // Queues `file`, delivering the results that are ready (and, while the
  // window is full, waiting for the oldest). False once delivery stopped.
  bool add(const WalkFile& file) {
    if (stopped_.load(std::memory_order_relaxed)) return false;
    if (workers_.empty()) {
      if (begin_ && !begin_()) {
        stopped_.store(true, std::memory_order_relaxed);
        return false;
      }
      Result r = work_(file, inline_buffer_);
      if (!deliver_(r)) stopped_.store(true, std::memory_order_relaxed);
      return !stopped_.load(std::memory_order_relaxed);
    }
    const bool new_dir = file.dir && file.dir.get() != last_dir_;
    while (added_ - delivered_ == slots_.size() ||
           held_.load(std::memory_order_relaxed) > kHeldBytes ||
           (new_dir && dirs_ >= dir_room_)) {
      if (!deliver_front(true)) return false;
    }
    Slot& slot = slots_[added_ % slots_.size()];
    slot.file = file;
    slot.new_dir = new_dir;
    if (new_dir) {
      last_dir_ = file.dir.get();
      ++dirs_;
    }
    ++added_;
    if (!begin_front()) return false;
    // Waking a worker costs more than searching a small file, so files are
    // handed over in batches, and whenever the caller is about to wait.
    if (added_ - published_.load(std::memory_order_relaxed) >= kBatch) publish();
    while (added_ > delivered_ && deliver_front(false)) {
    }
    return !stopped_.load(std::memory_order_relaxed);
  }

  // Delivers every remaining result in order (unless delivery stopped).
  void finish() {
    while (!stopped_.load(std::memory_order_relaxed) && added_ > delivered_ &&
           deliver_front(true)) {
    }
  }

 private:
  struct Slot {
    WalkFile file;
    bool new_dir = false;  // its directory is not the file's before it
    std::optional<Result> result;
    WaitWord done;  // 1 once `result` is set
  };

  // Lets the workers take every file added so far.
  void publish() {
    if (published_.load(std::memory_order_relaxed) == added_) return;
    published_.store(added_, std::memory_order_release);
    signal_.fetch_add(1, std::memory_order_release);
    signal_.notify_one();
  }

  void stop() {
    stopped_.store(true, std::memory_order_relaxed);
    signal_.fetch_add(1, std::memory_order_release);
    signal_.notify_all();
  }

  // Delivers the oldest result when it is done, or after waiting for it when
  // `wait`. Returns whether one was delivered and delivery goes on.
  bool deliver_front(bool wait) {
    Slot& slot = slots_[delivered_ % slots_.size()];
    if (slot.done.load(std::memory_order_acquire) == 0) {
      if (!wait) return false;
      // While the caller waits, every file in hand may be worked on at
      // once: the workers pass the wake-up on while any file is left.
      draining_.store(true, std::memory_order_relaxed);
      if (published_.load(std::memory_order_relaxed) == added_) {
        signal_.fetch_add(1, std::memory_order_release);
        signal_.notify_one();
      } else {
        publish();
      }
      // Rather than wait, the caller works on the files nobody has taken,
      // the oldest first; it sleeps only once every file in hand is taken.
      for (;;) {
        size_t claim = claimed_.load(std::memory_order_relaxed);
        if (claim >= added_ || stopped_.load(std::memory_order_relaxed)) break;
        if (claimed_.compare_exchange_weak(claim, claim + 1,
                                           std::memory_order_acquire,
                                           std::memory_order_relaxed))
          work_on(claim, inline_buffer_);
        if (slot.done.load(std::memory_order_acquire) != 0) break;
      }
      if (slot.done.load(std::memory_order_acquire) == 0)
        slot.done.wait(0, std::memory_order_acquire);
      draining_.store(false, std::memory_order_relaxed);
    }
    Result r = std::move(*slot.result);
    slot.result.reset();
    slot.file.dir.reset();  // the directory may be closed now
    dirs_ -= slot.new_dir;
    held_.fetch_sub(r.bytes(), std::memory_order_relaxed);
    slot.done.store(0, std::memory_order_relaxed);
    ++delivered_;
    const bool go = deliver_(r) && begin_front();
    if (!go) stop();
    return go;
  }

  // Calls `begin` for the oldest undelivered file, once. False when it
  // stopped everything.
  bool begin_front() {
    if (begun_ > delivered_ || added_ == delivered_) return true;
    ++begun_;
    if (!begin_ || begin_()) return true;
    stop();
    return false;
  }

  void run() {
    FileBuffer buffer;
    for (;;) {
      size_t claim = claimed_.load(std::memory_order_relaxed);
      for (;;) {
        // Read before looking for work, so that an add() or stop() after
        // the look ends the wait at once.
        const uint32_t seen = signal_.load(std::memory_order_acquire);
        if (stopped_.load(std::memory_order_relaxed)) return;
        if (claim < published_.load(std::memory_order_acquire)) {
          if (claimed_.compare_exchange_weak(claim, claim + 1,
                                             std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
            // Pass the wake-up on while a batch or more is left (or while
            // the caller waits and any file is), so that the caller wakes
            // one worker per batch and workers are woken only for work
            // that would otherwise wait.
            const size_t left =
                published_.load(std::memory_order_relaxed) - (claim + 1);
            if (left >= kBatch ||
                (left > 0 && draining_.load(std::memory_order_relaxed)))
              signal_.notify_one();
            break;
          }
          continue;
        }
        signal_.wait(seen, std::memory_order_acquire);
        claim = claimed_.load(std::memory_order_relaxed);
      }
      work_on(claim, buffer);
    }
  }

  // Works on file number `claim`, taken by this thread.
  void work_on(size_t claim, FileBuffer& buffer) {
    // The slot is not handed out again before its result is delivered,
    // which waits for `done`.
    Slot& slot = slots_[claim % slots_.size()];
    slot.result.emplace(work_(slot.file, buffer));
    held_.fetch_add(slot.result->bytes(), std::memory_order_relaxed);
    slot.done.store(1, std::memory_order_release);
    slot.done.notify_one();
  }

  Work work_;
  Deliver deliver_;
  Begin begin_;
  std::vector<Slot> slots_;   // a ring: file number n is in slots_[n % size]
  const size_t dir_room_;     // the most directories of the files in hand
  FileBuffer inline_buffer_;  // the caller's own
  std::vector<std::thread> workers_;

  std::atomic<bool> stopped_{false};
  std::atomic<bool> draining_{false};  // the caller waits for a result
  std::atomic<size_t> published_{0};  // files that workers may take
  std::atomic<size_t> claimed_{0};    // files taken by a worker
  std::atomic<size_t> held_{0};       // bytes() of the undelivered results
  WaitWord signal_;                   // changes on every add() and on stop
  size_t added_ = 0;      // caller only: files added
  size_t delivered_ = 0;  // caller only: results delivered
  size_t begun_ = 0;      // caller only: files begun
  // Caller only: the directory of the last file added (never dereferenced)
  // and how many of the files in hand start another directory.
  const HeldDir* last_dir_ = nullptr;
  size_t dirs_ = 0;
};

}  // namespace torvane
