/*
 * Settles whether output is coloured and wraps text in escape sequences; an explicit always or
 * never wins before the environment or the terminal is looked at.
 */
#include "console/colors.h"

#include <cstdlib>

#include "sys/color_terminal.h"

namespace torvane {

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
