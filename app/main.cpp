// torvane: the find / find-replace window.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/shortcuts.h"
#include "app/start_options.h"
#include "app/window.h"
#include "console/cli.h"
#include "console/output.h"
#include "console/selftest.h"
#include "sys/parent_console.h"
#include "sys/program_args.h"
#include "sys/std_write.h"
#include "sys/threads.h"
#include "toolkit/event_loop.h"

namespace {

using namespace torvane;

// The value of finish_stdout becomes main's exit status for --version and --help.
int print(std::string_view text) {
  Output out(STDOUT_FILENO);
  out.append(text);
  return finish_stdout(out);
}

// --cli: the command word, ROOT and PATTERN are the arguments after the
// program name, wherever --cli itself stands.
int run_cli_switch(const std::vector<std::string>& args) {
  if (args.size() < 4) {
    torvane::print_stderr(
        "usage: --cli search|replace ROOT PATTERN [REPL] [flags]\n");
    return 2;
  }
  if (args[1] != "search" && args[1] != "replace") {
    torvane::print_stderr("unknown --cli command %s\n", args[1].c_str());
    return 2;
  }
  // The words after the program name are the command line, less a "--cli"
  // that stands among the switches rather than first.
  std::vector<std::string> words(args.begin() + 1, args.end());
  const auto cli = std::find(words.begin() + 3, words.end(), "--cli");
  if (args[0] != "--cli" && cli != words.end()) words.erase(cli);
  return run_cli(words);
}

int run_window(const StartOptions& start) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    torvane::print_stderr("cannot open display\n");
    return 1;
  }
  ShellWindow handles;
  std::string err;
  if (!open_main_window(display, start, handles, err)) {
    torvane::print_stderr("%s\n", err.c_str());
    XCloseDisplay(display);
    return 1;
  }
  auto window = std::make_unique<TorvaneWindow>(handles, start);
  window->redraw();
  run_event_loop(display, *window);
  // A close is answered at once: work that does not stop in time is cut
  // off with the process. Every file and archive is written whole or not
  // at all, so none is left half-written.
  if (!window->stop_work()) {
    XCloseDisplay(display);
    std::fflush(nullptr);
    std::_Exit(0);
  }
  window.reset();
  XCloseDisplay(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  torvane::attach_parent_console();
  torvane::set_thread_warning_handler(torvane::print_warning);
  const std::vector<std::string> args = program_args(argc, argv);
  const StartRequest request = parse_command_line(args);
  switch (request.action) {
    case StartAction::kVersion:
      return print("torvane " TORVANE_VERSION "\n");
    case StartAction::kHelp:
      return print(usage_text() + keys_help(kTorvaneShortcuts));
    case StartAction::kSelftest:
      return selftest();
    case StartAction::kCli:
      return run_cli_switch(args);
    case StartAction::kWindow:
      break;
  }
  return run_window(request.options);
}
