// Accepting the previewed replacements, and undoing the last accept.
#include "app/window.h"

namespace torvane {

void TorvaneWindow::accept(bool) {}

void TorvaneWindow::undo() {}

}  // namespace torvane
