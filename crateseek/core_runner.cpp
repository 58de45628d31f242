#include "crateseek/core_runner.h"

#include "crateseek/core_script.h"
#include "crateseek/output_cap.h"
#include "sys/spawn.h"

namespace torvane {

CoreOutput CoreRunner::run_core(const std::vector<std::string>& args) {
  CoreOutput out;
  std::string err;
  if (!script_) {
    auto script = std::make_unique<PythonScript>();
    if (!write_core_script(*script, err)) {
      out.text = "cannot write the core script: " + err + "\n";
      return out;
    }
    script_ = std::move(script);
  }
  Child child;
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
