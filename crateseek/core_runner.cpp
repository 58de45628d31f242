#include "crateseek/core_runner.h"

#include "crateseek/core_script.h"
#include "crateseek/output_cap.h"
#include "sys/spawn.h"

namespace torvane {

CoreOutput CoreRunner::run_core(const std::vector<std::string>& args) {
  CoreOutput out;
  if (!script_ || !script_->ok()) script_ = write_core_script();
  if (!script_->ok()) {
    out.text = "cannot write the core script: " + script_->error() + "\n";
    return out;
  }
  Child child;
  std::string err;
  if (!script_->start(child, ChildOutput::kPipeWithStderr, {}, args, err)) {
    out.text = err == kPythonMissing ? err : "failed to launch python3 core";
    return out;
  }
  OutputCap cap(kCoreLineEnds);
  for (std::string piece; child.read_line(piece);) cap.append(piece);
  out.status = child.wait();
  out.cut = cap.cut();
  out.line_feeds = cap.line_feeds();
  out.text = cap.take();
  return out;
}

}  // namespace torvane
