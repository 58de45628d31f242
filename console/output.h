// Buffered output to a file descriptor in which every write is checked, so
// that a full disk or a closed pipe is reported instead of lost. The text
// goes out through write_std() (sys/std_write.h): a Windows console shows
// its characters, any other stream gets its bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvane {

class Output {
 public:
  // Text is written to `fd` in one write once `flush_at` bytes are buffered
  // (0 writes every append at once), and by flush().
  explicit Output(int fd, size_t flush_at = size_t{1} << 20);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void append(std::string_view text);
  void append_number(long long n);

  // Writes everything buffered. Returns false when this or any earlier
  // write failed, with `err` saying why the first one did. After a failure
  // further text is dropped.
  bool flush(std::string& err);
  // Whether every write so far succeeded.
  bool ok() const { return error_.empty(); }

 private:
  void write_buffer();

  int fd_;
  size_t flush_at_;
  std::string buf_;
  std::string error_;
};

// The message, and status 1, for standard output that could not be written;
// 0 when `out` was flushed without error.
int finish_stdout(Output& out);

// Prints "warning: " + `text` and a line feed on standard error.
void print_warning(std::string_view text);

}  // namespace torvane
