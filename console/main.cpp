// torvane-console: the engine without a window.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/archive_commands.h"
#include "console/cli.h"
#include "console/output.h"
#include "console/selftest.h"
#include "sys/program_args.h"

namespace {

using Args = std::vector<std::string>;

int print(std::string_view text) {
  torvane::Output out(STDOUT_FILENO);
  out.append(text);
  return torvane::finish_stdout(out);
}

int usage(const Args&) {
  return print("Torvane console " TORVANE_VERSION " (no GUI/X11)\n"
               "  torvane-console search ROOT PATTERN [--no-find-regex] [-i] [-w]\n"
               "  torvane-console replace ROOT PATTERN REPL [--apply]\n"
               "      [--find-regex|--no-find-regex] [--replace-regex|--no-replace-regex]\n"
               "  torvane-console archive-search ROOT PATTERN [toggles]\n"
               "  torvane-console archive-replace ROOT PATTERN REPL [--apply] [toggles]\n"
               "      archives: zip/tar(.gz/.bz2/.xz)/gz/bz2/xz/morvy, rebuild+backup+verify\n"
               "      --dravex = GPU uncompress via dravex (DRAVEX_BIN)\n"
               "  torvane-console --selftest | --version\n"
               "Full addon CLI: python3 -m torvane --help\n");
}

int version(const Args&) { return print("torvane-console " TORVANE_VERSION "\n"); }

// The first argument picks the command; each gets the arguments from the
// command word on.
struct Command {
  const char* word;
  int (*run)(const Args& args);
};

const Command kCommands[] = {
    {"--version", version},
    {"--help", usage},
    {"-h", usage},
    {"search", [](const Args& a) { return torvane::run_cli(a); }},
    {"replace", [](const Args& a) { return torvane::run_cli(a); }},
    {"archive-search", torvane::run_archive_command},
    {"archive-replace", torvane::run_archive_command},
    {"--selftest", [](const Args&) { return torvane::selftest(); }},
};

}  // namespace

int main(int argc, char** argv) {
  const Args args = torvane::program_args(argc, argv);
  if (args.empty()) return usage(args);
  for (const Command& c : kCommands) {
    if (args[0] == c.word) return c.run(args);
  }
  std::fprintf(stderr, "unknown command %s (try --help)\n", args[0].c_str());
  return 2;
}
