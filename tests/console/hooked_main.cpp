// torvane-console's search and replace commands with pauses at chosen
// points, for the tests of a disturbed search or an interrupted or
// disturbed apply; test builds only. With TORVANE_TEST_PAUSE_FDS set to
// "W,R" (two inherited descriptors), each rewrite first writes the file's
// path and a line feed to W and waits for one byte on R; once R is at its
// end the run goes on without waiting again. TORVANE_TEST_READ_PAUSE_FDS
// does the same before each file is read.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "console/cli.h"

namespace {

// The pause that the variable `name` asks for; empty when it is not set.
std::function<void(const std::string&)> pause_from(const char* name) {
  const char* fds = std::getenv(name);
  int out = -1, in = -1;
  if (fds == nullptr || std::sscanf(fds, "%d,%d", &out, &in) != 2) return {};
  return [out, in, open = true](const std::string& path) mutable {
    if (!open) return;
    const std::string line = path + "\n";
    if (write(out, line.data(), line.size()) !=
        static_cast<ssize_t>(line.size())) {
      open = false;
      return;
    }
    char byte;
    open = read(in, &byte, 1) == 1;
  };
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return torvane::run_cli(args, pause_from("TORVANE_TEST_PAUSE_FDS"),
                          pause_from("TORVANE_TEST_READ_PAUSE_FDS"));
}
