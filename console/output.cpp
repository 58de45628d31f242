#include "console/output.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace torvane {

Output::Output(int fd, size_t flush_at) : fd_(fd), flush_at_(flush_at) {}

void Output::append(std::string_view text) {
  if (!ok()) return;
  buf_ += text;
  if (buf_.size() >= flush_at_) write_buffer();
}

void Output::append_number(long long n) {
  char digits[24];
  const auto res = std::to_chars(digits, digits + sizeof digits, n);
  append(std::string_view(digits, static_cast<size_t>(res.ptr - digits)));
}

bool Output::flush() {
  if (ok() && !buf_.empty()) write_buffer();
  return ok();
}

void Output::write_buffer() {
  size_t done = 0;
  while (done < buf_.size()) {
    const ssize_t n = write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n == 0 ? "nothing was written" : std::strerror(errno);
      break;
    }
    done += static_cast<size_t>(n);
  }
  buf_.clear();
}

int finish_stdout(Output& out) {
  if (out.flush()) return 0;
  std::fprintf(stderr, "error: cannot write standard output: %s\n",
               out.error().c_str());
  return 1;
}

}  // namespace torvane
