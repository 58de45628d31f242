// The programs' text on standard output and standard error. Every text the
// programs print is UTF-8. On Windows a console shows the bytes written to
// it in its own code page, so where a stream is a console the text is
// handed to it as characters instead; everywhere else (a file, a pipe, and
// on POSIX any stream) the bytes go out exactly as they are.
#pragma once

#include <string>
#include <string_view>

namespace torvane {

// Writes `text` to the descriptor `fd`. When `fd` is a Windows console the
// text is turned into UTF-16 (a byte sequence that is not UTF-8 becomes
// U+FFFD, so a text should end on a whole character) and written with
// WriteConsoleW; otherwise its bytes are written unchanged (write_all). On
// failure returns false with `err` set to the reason.
bool write_std(int fd, std::string_view text, std::string& err);

// printf-style text on standard error through write_std(); a failure is
// ignored, as fprintf's would be. The C99 conversions (%zu, %lld) hold
// on Windows too.
void print_stderr(const char* format, ...)
    __attribute__((format(gnu_printf, 1, 2)));

}  // namespace torvane
