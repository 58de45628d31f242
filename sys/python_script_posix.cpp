// The POSIX half of python_script_os.h: the interpreter reads the script
// from a descriptor it inherits, /dev/fd/N, so that no path is looked up
// again between writing the script and running it.
#include "sys/python_script.h"
#include "sys/python_script_os.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sys/checked_io.h"

namespace torvane {

const char kInterpreter[] = "python3";
const std::vector<std::string> kInterpreterOptions{"-I"};
const char kPythonMissing[] =
    "Python 3 is needed for archives (python3 was not found)";

bool hold_script(const std::string& path, std::string_view text,
                 HeldScript& held, std::string& err) {
  held = kNoScript;
  int fd = -1;
  std::string why;
  if (!open_new_file(path, fd, why)) {
    err = path + ": " + why;
    return false;
  }
  if (!write_all(fd, text, why)) {
    close(fd);
    err = path + ": " + why;
    return false;
  }
  // The same file again, read-only, through the descriptor rather than the
  // path; above the standard descriptors, which a child's pipe replaces.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int read_fd = open(self.c_str(), O_RDONLY | O_CLOEXEC);
  const int e = errno;
  if (close(fd) != 0 && read_fd >= 0) {
    err = path + ": " + std::strerror(errno);
    close(read_fd);
    return false;
  }
  if (read_fd < 0) {
    err = path + ": cannot open it again for reading: " + std::strerror(e);
    return false;
  }
  const int high = read_fd > 2 ? read_fd : fcntl(read_fd, F_DUPFD_CLOEXEC, 3);
  if (high != read_fd) close(read_fd);
  if (high < 0) {
    err = path + ": " + std::strerror(errno);
    return false;
  }
  held = high;
  return true;
}

void let_go_script(HeldScript held) {
  if (held != kNoScript) close(static_cast<int>(held));
}

std::string script_argument(const std::string&, HeldScript held,
                            int& pass_fd) {
  pass_fd = static_cast<int>(held);
  return "/dev/fd/" + std::to_string(pass_fd);
}

}  // namespace torvane
