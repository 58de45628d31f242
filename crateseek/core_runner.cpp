/*
 * Carries one child at a time from start() through repeated pump() calls to end_run(), which turns
 * the stream into a CoreOutput. A run ends only when its output has ended and the core has been
 * reaped, in whichever order these come. Deadlines are kept in the clock the caller passes in; the
 * destructor, which no pump() follows, waits on a clock of its own.
 */
#include "crateseek/core_runner.h"

#include <chrono>
#include <thread>
#include <utility>

#include "crateseek/core_script.h"

namespace torvane {

CoreRunner::~CoreRunner() {
  if (!child_) return;
  // Asked first, so that the core and its workers take their temporary
  // files with them; killed once kStopGraceMs have passed.
  child_->stop_group(false);
  const auto kill_at = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(kStopGraceMs);
  int status = 0;
  while (std::chrono::steady_clock::now() < kill_at &&
         (!child_->try_wait(status) || child_->group_running()))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  child_->stop_group(true);
  // ~Child reaps the core.
}

bool CoreRunner::start(const std::vector<std::string>& args, int64_t now_ms) {
  if (running()) return false;
  // Drops all that the last run left, a result nobody took included. A call refused above leaves
  // the run going untouched.
  stream_ = CoreStream();
  done_.reset();
  output_ended_ = reaped_ = cancelled_ = false;
  status_ = -1;
  kill_at_ms_ = -1;
  last_output_ms_ = now_ms;
  CoreOutput failed;
  std::string err;
  if (!script_) {
    auto script = std::make_unique<PythonScript>();
    if (!write_core_script(*script, err)) {
      failed.text = "cannot write the core script: " + err + "\n";
      done_ = std::move(failed);
      return false;
    }
    // Kept only once it is written, so a failed write is tried afresh by the next start().
    script_ = std::move(script);
  }
  auto child = std::make_unique<Child>();
  child->own_group();
  if (!script_->start(*child, ChildOutput::kPipeWithStderr, {}, args, err)) {
    failed.text = err == kPythonMissing ? err : "failed to launch python3 core";
    done_ = std::move(failed);
    return false;
  }
  // Set last, since running() tests this pointer: a failed launch never counts as a run.
  child_ = std::move(child);
  return true;
}

bool CoreRunner::pump(int64_t now_ms) {
  if (!child_) return false;
  bool changed = false;
  std::string piece;
  while (!output_ended_ && piece.size() < kPumpBytes) {
    const Ready r = child_->read_ready(piece);
    if (r == Ready::kNothing) break;
    if (r == Ready::kEnd) output_ended_ = true;
  }
  if (!piece.empty()) {
    stream_.append(piece);
    last_output_ms_ = now_ms;
    changed = true;
  }
  if (!reaped_ && child_->try_wait(status_)) {
    reaped_ = true;
    // What the core left of its group, still holding the pipe, goes soon.
    if (!output_ended_ && kill_at_ms_ < 0) kill_at_ms_ = now_ms + kStopGraceMs;
  }
  if (kill_at_ms_ >= 0 && now_ms >= kill_at_ms_) {
    child_->stop_group(true);
    kill_at_ms_ = now_ms + kStopGraceMs;  // again, should more come
  }
  if (output_ended_ && reaped_) {
    end_run();
    changed = true;
  }
  return changed;
}

void CoreRunner::cancel(int64_t now_ms) {
  // A second call must not push the deadline back.
  if (!child_ || cancelled_) return;
  cancelled_ = true;
  child_->stop_group(false);
  kill_at_ms_ = now_ms + kStopGraceMs;
}

void CoreRunner::end_run() {
  // Nothing of the group outlives the run, whatever closed its output.
  child_->stop_group(true);
  child_->wait();
  child_.reset();
  // Comes before the marks are read, as it can still add the mark of a last line without a line
  // feed.
  stream_.finish();
  CoreOutput out;
  out.status = status_;
  out.cancelled = cancelled_;
  out.cut = stream_.cap().cut();
  out.line_feeds = stream_.cap().line_feeds();
  out.marks = stream_.marks();
  out.text = stream_.cap().take();
  done_ = std::move(out);
}

std::optional<CoreOutput> CoreRunner::take_output() {
  std::optional<CoreOutput> out = std::move(done_);
  // A moved-from optional still holds a value; this reset makes the next call return nullopt.
  done_.reset();
  return out;
}

}  // namespace torvane
