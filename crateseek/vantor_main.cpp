// vantor-crateseek: the window in front of the crateseek core.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "crateseek/shortcuts.h"
#include "crateseek/window.h"
#include "crateseek/window_args.h"
#include "draw/xlib.h"
#include "sys/parent_console.h"
#include "sys/program_args.h"
#include "toolkit/event_loop.h"
#include "sys/std_write.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

extern "C" void on_stop_signal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
  using namespace torvane;
  // A window program: the usage and version texts go to the console or
  // pipe it was started from.
  attach_parent_console();
  const WindowArgs args = parse_window_args(program_args(argc, argv));
  if (args.command == WindowCommand::kHelp) {
    std::fputs(kWindowUsage, stdout);
    std::fputs(keys_help(kCrateseekShortcuts).c_str(), stdout);
    return 0;
  }
  if (args.command == WindowCommand::kVersion) {
    std::fputs(kWindowVersion, stdout);
    return 0;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    torvane::print_stderr("cannot open display\n");
    return 1;
  }
  ShellWindow shell;
  std::string err;
  if (!open_main_window(display, args.settings, shell, err)) {
    torvane::print_stderr("%s\n", err.c_str());
    XCloseDisplay(display);
    return 1;
  }
  {
    CrateseekWindow w(shell, args.settings);
    // Interrupted or told to end, the window closes as if asked to, so
    // that the core's script goes with it.
    w.stop = &g_stop;
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
#ifdef SIGHUP
    std::signal(SIGHUP, on_stop_signal);
#endif
    w.start();
    run_event_loop(display, w);
  }
  XCloseDisplay(display);
  return 0;
}
