// torvane-console's search and replace commands with a pause before every
// rewrite, for the tests of an interrupted or disturbed apply; test builds
// only. With TORVANE_TEST_PAUSE_FDS set to "W,R" (two inherited
// descriptors), each rewrite first writes the file's path and a line feed
// to W and waits for one byte on R; once R is at its end the run goes on
// without waiting again.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  torvane::RewriteHook hook;
  const char* fds = std::getenv("TORVANE_TEST_PAUSE_FDS");
  int out = -1, in = -1;
  if (fds != nullptr && std::sscanf(fds, "%d,%d", &out, &in) == 2) {
    hook = [out, in, open = true](const std::string& path) mutable {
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
  return torvane::run_cli(args, hook);
}
