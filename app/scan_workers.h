// The window's background jobs. One job is current at a time; each runs on
// a thread of its own and talks to the main thread only through its
// WorkerChannel. Starting a job tells the current one, if it still runs,
// to stop, and leaves it to end by itself: the main thread never waits for
// a job that is running, and joins a thread only once its job has ended
// (reap). At shutdown, stop() tells every job to stop and waits a bounded
// time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/edit/history.h"
#include "engine/records.h"

namespace torvane {

// What an accept or an undo did, for the main thread to take in.
struct WriteOutcome {
  std::string message;  // the one-line form, for the status line
  std::string report;   // the report the preview shows
  std::optional<HistoryRecord> applied;  // an accept's step, to be undone
  bool step_done = false;  // an undo: its step is done with
  // An undo that kept files changed since the accept: the backup whose
  // overwrite waits for a second click.
  std::string confirm;
};

// What one job shares with the main thread.
struct WorkerChannel {
  explicit WorkerChannel(int64_t g) : gen(g) {}

  const int64_t gen;  // the scan generation the job was started for
  std::atomic<bool> cancel{false};
  // Files (or archives) done and to do, as the job goes.
  std::atomic<int32_t> done{0};
  std::atomic<int32_t> total{0};

  // Held only while a result or a batch of groups is moved in or out.
  std::mutex mutex;
  std::optional<ScanResult> result;  // a scan's result, once it is there
  std::optional<WriteOutcome> written;  // a write's outcome, once it is there
  std::vector<FileGroup> streamed;   // groups found so far, in walk order,
                                     // not yet taken by the main thread

  // Appends one found group to `streamed`.
  void hand_over(const FileGroup& group);
  // Takes what `streamed` holds.
  std::vector<FileGroup> take_streamed();
  // Puts the job's result in place.
  void publish(ScanResult r);
  // Takes the result, if it is there.
  std::optional<ScanResult> take_result();
  // The same for a write's outcome.
  void publish(WriteOutcome w);
  std::optional<WriteOutcome> take_written();
};

class ScanWorkers {
 public:
  using Job = std::function<void(WorkerChannel&)>;

  ScanWorkers() = default;
  // stop() with no wait.
  ~ScanWorkers();
  ScanWorkers(const ScanWorkers&) = delete;
  ScanWorkers& operator=(const ScanWorkers&) = delete;

  // Makes `job` for generation `gen` the current job and starts its
  // thread; the job publishes its result (a scan) or its outcome (a write)
  // on its channel before it returns.
  // A current job still running is told to stop first, and is not waited
  // for. Returns the new channel.
  WorkerChannel& start(int64_t gen, Job job);

  // The current job's channel; null before the first start. It stays the
  // current one after its job has ended, until the next start.
  WorkerChannel* current() const { return current_.get(); }

  // Joins the threads whose jobs have ended. Never waits for a running one.
  void reap();

  // Jobs whose threads have not been joined.
  size_t unjoined() const { return threads_.size(); }

  // Tells every job to stop and waits up to `wait` for them to end,
  // joining them. Returns true when all ended; the threads of those still
  // running are detached and keep their channels alive.
  bool stop(std::chrono::milliseconds wait);

 private:
  struct Thread {
    std::thread thread;
    std::shared_ptr<WorkerChannel> channel;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::vector<Thread> threads_;
  std::shared_ptr<WorkerChannel> current_;
};

}  // namespace torvane
