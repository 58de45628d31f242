// crateseek: runs the embedded core script with this program's arguments
// and ends with the core's exit status.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crateseek/core_script.h"
#include "engine/private_dir.h"
#include "engine/spawn.h"

namespace {

constexpr int kFailure = 2;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("vantor-crateseek-console 1.0.0\n", stdout);
    return 0;
  }
  std::string err;
  std::string script =
      torvane::write_core_script(torvane::temp_root(), err);
  if (script.empty()) return kFailure;

  std::string python = torvane::find_program("python3");
  if (python.empty()) {
    unlink(script.c_str());
    std::fputs("crateseek: cannot start the core: python3 not found on PATH\n",
               stderr);
    return kFailure;
  }
  std::vector<std::string> args = {python, "-I", script};
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  torvane::Child child;
  if (!child.start(args, torvane::ChildOutput::kInherit, err)) {
    unlink(script.c_str());
    std::fprintf(stderr, "crateseek: cannot start the core: %s\n",
                 err.c_str());
    return kFailure;
  }
  // The terminal's interrupt reaches the core too; this process stays to
  // remove the script and pass the core's status on.
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  int status = child.wait();
  unlink(script.c_str());
  return status < 0 ? kFailure : status;
}
