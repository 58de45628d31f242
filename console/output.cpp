/*
 * Gathers text and writes it in large pieces, keeping the first write error until flush() reports
 * it. Appends after a failure do nothing, so callers may check once at the end; they must flush,
 * since destruction writes nothing.
 */
#include "console/output.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "sys/checked_io.h"
#include "sys/std_write.h"

namespace torvane {

Output::Output(int fd, size_t flush_at) : fd_(fd), flush_at_(flush_at) {}

void Output::append(std::string_view text) {
  if (!ok()) return;
  buf_ += text;
  if (buf_.size() >= flush_at_) write_buffer();
}

void Output::append_number(long long n) {
  // Enough for any 64-bit value, which takes at most 19 digits and a sign.
  char digits[24];
  const auto res = std::to_chars(digits, digits + sizeof digits, n);
  append(std::string_view(digits, static_cast<size_t>(res.ptr - digits)));
}

bool Output::flush(std::string& err) {
  if (ok() && !buf_.empty()) write_buffer();
  if (ok()) return true;
  err = error_;
  return false;
}

void Output::write_buffer() {
  std::string err;
  if (!write_std(fd_, buf_, err)) error_ = err;
  buf_.clear();
}

int finish_stdout(Output& out) {
  std::string err;
  if (out.flush(err)) return 0;
  print_stderr("error: cannot write standard output: %s\n", err.c_str());
  return 1;
}

void print_warning(std::string_view text) {
  print_stderr("warning: %.*s\n", static_cast<int>(text.size()),
               text.data());
}

}  // namespace torvane
