// Running the crateseek core for the window: each run starts the core on
// the given arguments, waits for it and hands back what it printed.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "sys/python_script.h"

namespace torvane {

// What one run of the core printed.
struct CoreOutput {
  // Standard output and standard error together, in the order they came,
  // cut to the first kMaxCoreOutput bytes (see OutputCap). When the core
  // could not be run, a line saying so.
  std::string text;
  std::size_t line_feeds = 0;  // in the whole output, the part cut included
  bool cut = false;            // the output was longer than the cap
  // The core's exit status: 0 found, 1 nothing found, 2 an error (see
  // crateseek(1)); -1 when the core could not be run at all.
  int status = -1;
};

class CoreRunner {
 public:
  CoreRunner() = default;
  CoreRunner(const CoreRunner&) = delete;
  CoreRunner& operator=(const CoreRunner&) = delete;

  // Runs the core with `args` and waits for it to end. The script is
  // written on the first run (and again after a run that could not write
  // it) and kept, for every later run, until the runner goes away. The
  // outcome reaches the user as the core's own text, and its exit status
  // says how it ended. Without an interpreter the text is kPythonMissing;
  // when one is found but cannot be started, "failed to launch python3
  // core".
  CoreOutput run_core(const std::vector<std::string>& args);

 private:
  std::unique_ptr<PythonScript> script_;
};

}  // namespace torvane
