/*
 * Runs each job on a thread of its own and passes groups, results and write outcomes to the main
 * thread through a mutex-guarded channel. A start cancels the current job, joins those that have
 * ended and launches the new one; superseded threads stay in the list until a later reap or stop
 * lets go of them.
 */
#include "app/scan_workers.h"

#include <utility>

namespace torvane {

void WorkerChannel::hand_over(const FileGroup& group) {
  std::lock_guard<std::mutex> lock(mutex);
  streamed.push_back(group);
}

std::vector<FileGroup> WorkerChannel::take_streamed() {
  std::lock_guard<std::mutex> lock(mutex);
  return std::exchange(streamed, {});
}

void WorkerChannel::publish(ScanResult r) {
  std::lock_guard<std::mutex> lock(mutex);
  result = std::move(r);
}

std::optional<ScanResult> WorkerChannel::take_result() {
  std::lock_guard<std::mutex> lock(mutex);
  // Moving out of an optional leaves it engaged, so nullopt is put back and a second take finds
  // nothing.
  return std::exchange(result, std::nullopt);
}

void WorkerChannel::publish(WriteOutcome w) {
  std::lock_guard<std::mutex> lock(mutex);
  written = std::move(w);
}

std::optional<WriteOutcome> WorkerChannel::take_written() {
  std::lock_guard<std::mutex> lock(mutex);
  return std::exchange(written, std::nullopt);
}

ScanWorkers::~ScanWorkers() { stop(std::chrono::milliseconds(0)); }

WorkerChannel& ScanWorkers::start(int64_t gen, Job job) {
  if (current_) current_->cancel = true;
  reap();
  current_ = std::make_shared<WorkerChannel>(gen);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread t([channel = current_, ended, job = std::move(job)] {
    job(*channel);
    // Stored after the job returns, so the join in reap() waits only for the thread's last steps.
    ended->store(true, std::memory_order_release);
  });
  threads_.push_back({std::move(t), current_, std::move(ended)});
  return *current_;
}

void ScanWorkers::reap() {
  std::erase_if(threads_, [](Thread& t) {
    if (!t.ended->load(std::memory_order_acquire)) return false;
    t.thread.join();
    return true;
  });
}

bool ScanWorkers::stop(std::chrono::milliseconds wait) {
  for (Thread& t : threads_) t.channel->cancel = true;
  const auto until = std::chrono::steady_clock::now() + wait;
  reap();
  while (!threads_.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    reap();
  }
  if (threads_.empty()) return true;
  // Destroying a joinable std::thread ends the program, so the running ones are detached before
  // the list is cleared.
  for (Thread& t : threads_) t.thread.detach();
  threads_.clear();
  return false;
}

}  // namespace torvane
