// The console of the process that started a windowed program. On Windows a
// program linked for the GUI subsystem gets no console of its own, so
// without this its answers to --version, --help, --selftest and --cli would
// go nowhere when it is started from a command prompt. On POSIX it does
// nothing: the program keeps the descriptors its parent gave it.
#pragma once

namespace torvane {

// Gives the program the console it was started from. Standard handles that
// are already valid (output redirected to a pipe or a file by the starter)
// are kept. The others, when the parent process has a console, are pointed
// at it at every level the program writes through: the Win32 standard
// handle, the C runtime's descriptor (0, 1 or 2) and its stream (stdin,
// stdout or stderr). With no parent console nothing changes and what the
// program prints is lost, as before. Call it first in main, before anything
// is printed and before program_args() sets the streams' mode.
void attach_parent_console();

}  // namespace torvane
