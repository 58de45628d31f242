// parent_console.h on POSIX: a program always runs with the descriptors its
// parent gave it, so there is nothing to attach.
#include "sys/parent_console.h"

namespace torvane {

void attach_parent_console() {}

}  // namespace torvane
