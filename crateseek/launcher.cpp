// crateseek: runs the embedded core script with this program's arguments
// and ends with the core's exit status.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crateseek/core_script.h"
#include "sys/program_args.h"
#include "sys/spawn.h"
#include "sys/std_write.h"

namespace {

constexpr int kFailure = 2;

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = torvane::program_args(argc, argv);
  if (!args.empty() && args[0] == "--version") {
    if (std::fputs("vantor-crateseek-console 1.0.0\n", stdout) < 0 ||
        std::fflush(stdout) != 0) {
      torvane::print_stderr("crateseek: error: cannot write the output: %s\n",
                            std::strerror(errno));
      return kFailure;
    }
    return 0;
  }
  torvane::PythonScript script;
  std::string err;
  if (!torvane::write_core_script(script, err)) {
    torvane::print_stderr("crateseek: cannot write the core script: %s\n",
                          err.c_str());
    return kFailure;
  }
  torvane::Child child;
  if (!script.start(child, torvane::ChildOutput::kInherit, {}, args, err)) {
    torvane::print_stderr("crateseek: cannot start the core: %s\n",
                          err.c_str());
    return kFailure;
  }
  // The terminal's interrupt reaches the core too; this process stays to
  // remove the script and pass the core's status on.
  signal(SIGINT, SIG_IGN);
#ifdef SIGQUIT
  signal(SIGQUIT, SIG_IGN);
#endif
  int status = child.wait();
  return status < 0 ? kFailure : status;
}
