#include "crateseek/core_script.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/checked_io.h"

extern const char crateseek_core_py[];
extern const std::size_t crateseek_core_py_size;

namespace torvane {

std::string_view core_script_text() {
  return std::string_view(crateseek_core_py, crateseek_core_py_size);
}

std::string write_core_script(const std::string& dir, std::string& err) {
  std::string path = dir + "/vantor-crateseek-core-XXXXXX.py";
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  // mkstemps opens with O_CREAT|O_EXCL and mode 0600.
  int fd = mkstemps(name.data(), 3);
  if (fd < 0) {
    err = "cannot create " + path + ": " + std::strerror(errno);
    return "";
  }
  path.assign(name.data());
  if (!write_close(fd, core_script_text(), err)) {
    err = "cannot write " + path + ": " + err;
    unlink(path.c_str());
    return "";
  }
  return path;
}

}  // namespace torvane
