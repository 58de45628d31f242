#include "console/colors.h"

#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace torvane {

namespace {

bool stdout_is_color_terminal() {
#ifdef _WIN32
  // A console shows the escapes only once it is asked to.
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
  return isatty(STDOUT_FILENO) == 1;
#endif
}

}  // namespace

bool use_color(ColorWhen when) {
  if (when != ColorWhen::kAuto) return when == ColorWhen::kAlways;
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && *no_color != '\0') return false;
  return stdout_is_color_terminal();
}

void append_colored(std::string& out, bool on, std::string_view color,
                    std::string_view text) {
  if (on) out += color;
  out += text;
  if (on) out += kColorEnd;
}

}  // namespace torvane
