// What a console program takes from its platform as it starts.
#pragma once

#include <string>
#include <vector>

namespace torvane {

// The program's arguments after its name, as UTF-8 text. On Windows they
// are read from the UTF-16 command line (the narrow `argv` holds only the
// characters of the ANSI code page); elsewhere they are `argv` as given.
// Also puts the standard streams in binary mode on Windows, so that what
// the program prints is the same bytes on every platform.
std::vector<std::string> program_args(int argc, char** argv);

}  // namespace torvane
