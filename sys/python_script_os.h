// The platform primitives under python_script.h: how the script file is
// held while the object lives and how the interpreter is pointed at it.
// Each platform's half (python_script_posix.cpp, python_script_win32.cpp)
// implements them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// The interpreter that runs the script, found on PATH, and the options that
// go before the script's argument: python3 on POSIX; on Windows the Python
// launcher, asked for the newest Python 3 (py -3). kPythonMissing names it
// the same way.
extern const char kInterpreter[];
extern const std::vector<std::string> kInterpreterOptions;

// A held script file: a descriptor on POSIX, a HANDLE on Windows; -1 for
// none.
using HeldScript = std::intptr_t;
inline constexpr HeldScript kNoScript = -1;

// Creates the file `path`, which must not exist (no link is followed, mode
// 0600), writes `text` and keeps the file open in `held`, so that what the
// interpreter later reads is this file whatever happens to its directory:
// on POSIX a read-only descriptor the child reads through /dev/fd; on
// Windows a handle that lets others read the file but neither write,
// rename nor delete it, nor rename the directories above it. On failure
// returns false with `err` set (and `held` kNoScript).
bool hold_script(const std::string& path, std::string_view text,
                 HeldScript& held, std::string& err);

// Whether the interpreter finds the script by its path (Windows), so that
// the file must stay where it was written while the object lives; on POSIX
// it reads the held file, which may go from its directory at once.
#ifdef _WIN32
inline constexpr bool kScriptReadByPath = true;
#else
inline constexpr bool kScriptReadByPath = false;
#endif

// Closes a held script file.
void let_go_script(HeldScript held);

// The argument naming the script to the interpreter, and in `pass_fd` the
// descriptor the child must inherit for it (-1: none).
std::string script_argument(const std::string& path, HeldScript held,
                            int& pass_fd);

}  // namespace torvane
