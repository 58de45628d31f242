// The POSIX half of std_write.h: the bytes as they are.
#include "sys/checked_io.h"
#include "sys/std_write.h"

namespace torvane {

bool write_std(int fd, std::string_view text, std::string& err) {
  return write_all(fd, text, err);
}

}  // namespace torvane
