// color_terminal.h on POSIX: every terminal shows the escapes.
#include "sys/color_terminal.h"

#include <unistd.h>

namespace torvane {

bool stdout_is_color_terminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace torvane
