#include "sys/std_write.h"

#include <cstdarg>
#include <cstdio>

namespace torvane {

void print_stderr(const char* format, ...) {
                  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.pop_back();
    std::string err;
    write_std(2, text, err);
  }
  va_end(again);
}

}  // namespace torvane
