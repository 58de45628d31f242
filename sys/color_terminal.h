// Whether standard output is a terminal that shows colour escapes.
#pragma once

namespace torvane {

// True when standard output is a terminal that shows ANSI colour escapes.
// On POSIX that is any terminal. A Windows console shows them only once
// asked to, so on Windows this asks the console to (virtual terminal
// processing) and is true when it does.
bool stdout_is_color_terminal();

}  // namespace torvane
