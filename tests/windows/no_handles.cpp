// Starts a program as a desktop shortcut would, with no standard handles,
// but from this console program, so that its console is the parent's:
//     no_handles.exe PROGRAM [ARG...]
// The rest of the command line is passed on unchanged. Exits with the
// program's status, or 125 when it cannot be started.
#include <windows.h>

#include "tests/windows/start_program.h"

int main() {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;  // and all three left null
  return run_to_end(rest_of_command_line(), si);
}
