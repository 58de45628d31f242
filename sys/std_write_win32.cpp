// The Windows half of std_write.h: a console gets UTF-16 characters through
// WriteConsoleW, any other stream the bytes through write_all().
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "sys/checked_io.h"
#include "sys/std_write.h"
#include "sys/win32_text.h"

namespace torvane {

namespace {

// UTF-16 units per WriteConsoleW call; older consoles refuse much larger
// writes.
constexpr std::size_t kConsoleChunk = 8192;

}  // namespace

bool write_std(int fd, std::string_view text, std::string& err) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode))
    return write_all(fd, text, err);
  const std::wstring wide = widen(text);
  for (std::size_t at = 0; at < wide.size();) {
    std::size_t n = std::min(kConsoleChunk, wide.size() - at);
    // A surrogate pair stays in one call.
    if (at + n < wide.size() && IS_HIGH_SURROGATE(wide[at + n - 1])) --n;
    DWORD written = 0;
    if (!WriteConsoleW(h, wide.data() + at, static_cast<DWORD>(n), &written,
                       nullptr) ||
        written == 0) {
      err = win32_error_text(GetLastError());
      return false;
    }
    at += written;
  }
  return true;
}

}  // namespace torvane
