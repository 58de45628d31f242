// The Windows half of program_args.h.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "sys/program_args.h"
#include "sys/win32_text.h"

namespace torvane {

std::vector<std::string> program_args(int argc, char** argv) {
  // In text mode the C runtime would turn "\n" into "\r\n" on output, and on input drop the "\r"
  // and end at a Ctrl-Z.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr)
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  // Index 0 is the program's name.
  for (int i = 1; i < n; ++i) args.push_back(narrow(wide[i]));
  // The pointers and strings share one block, so this single call frees them, after the copies are
  // made.
  LocalFree(wide);
  return args;
}

}  // namespace torvane
