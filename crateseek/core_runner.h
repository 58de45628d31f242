// Running the crateseek core for the window, beside its event loop: a run
// starts the core on the given arguments and is then fed by pump(), which
// takes whatever output has arrived without waiting, until the core and
// everything it started have ended. cancel() stops them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crateseek/core_stream.h"
#include "sys/python_script.h"
#include "sys/spawn.h"

namespace torvane {

// How a run ended.
struct CoreOutput {
  // Standard output and standard error together, in the order they came,
  // records taken out, cut to the first kMaxCoreOutput bytes (see
  // OutputCap). When the core could not be run, a line saying so.
  std::string text;
  std::vector<CoreMark> marks;  // the matches in `text`
  std::size_t line_feeds = 0;   // in the whole output, the part cut included
  bool cut = false;             // the output was longer than the cap
  // The core's exit status: 0 found, 1 nothing found, 2 an error (see
  // crateseek(1)), 128 + N when signal N ended it; -1 when the core could
  // not be run at all.
  int status = -1;
  bool cancelled = false;  // cancel() stopped it
};

// How long the core and its group have, once asked to end, before they are
// killed; what is left of a group once the core has ended is killed after
// as long.
constexpr int64_t kStopGraceMs = 400;

class CoreRunner {
 public:
  CoreRunner() = default;
  // A run still going is stopped with its group: asked to end, and killed
  // if it has not within kStopGraceMs.
  ~CoreRunner();
  CoreRunner(const CoreRunner&) = delete;
  CoreRunner& operator=(const CoreRunner&) = delete;

  // Starts the core with `args` in a process group of its own (a job on
  // Windows), unless a run is going. The script is written on the first
  // run (and again after a run that could not write it) and kept, for
  // every later run, until the runner goes away. Returns false when the
  // core cannot be started: the run is then over at once, its text
  // kPythonMissing without an interpreter, "failed to launch python3 core"
  // when one is found but cannot be started, or why the script could not
  // be written.
  bool start(const std::vector<std::string>& args, int64_t now_ms);

  // Whether a run is going: its output has not ended, or the core has not
  // been reaped.
  bool running() const { return child_ != nullptr; }

  // Takes the output that has arrived, at most kPumpBytes of it, without
  // waiting; reaps the core once its output has ended, and kills what is
  // left of its group when it outstays kStopGraceMs. Returns whether
  // anything changed: output came, or the run ended (take the result with
  // take_output()).
  bool pump(int64_t now_ms);

  // Asks the core and its group to end (SIGTERM; on Windows they are
  // terminated), and kills them kStopGraceMs later if they have not. The
  // run ends as pump() sees them go. Nothing when no run is going.
  void cancel(int64_t now_ms);

  // Whether cancel() was called for the run going.
  bool cancelling() const { return running() && cancelled_; }

  // The run's output so far.
  const CoreStream& stream() const { return stream_; }
  // When output last came (or the run started), in the clock pump() gets.
  int64_t last_output_ms() const { return last_output_ms_; }
  // The descriptor the event loop watches while a run is going, or -1.
  int fd() const { return child_ ? child_->ready_fd() : -1; }

  // The result of the run that ended, once; nullopt while one is going or
  // when it was taken.
  std::optional<CoreOutput> take_output();

  // The most output one pump() takes, so that a flood leaves the loop its
  // turns.
  static constexpr std::size_t kPumpBytes = 1u << 20;

 private:
  void end_run();

  std::unique_ptr<PythonScript> script_;
  std::unique_ptr<Child> child_;
  CoreStream stream_;
  std::optional<CoreOutput> done_;
  bool output_ended_ = false;
  bool reaped_ = false;
  int status_ = -1;
  bool cancelled_ = false;
  int64_t last_output_ms_ = 0;
  int64_t kill_at_ms_ = -1;  // when what is left is killed, or -1
};

}  // namespace torvane
