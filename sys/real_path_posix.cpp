/*
 * Resolves a path through realpath, which fails when a component does not exist.
 */
#include "sys/real_path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace torvane {

bool real_path(const std::string& path, std::string& out, std::string& err) {
  // Given a null buffer, realpath allocates the result itself, hence the free after the copy.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    err = std::string("cannot resolve its path: ") + std::strerror(errno);
    return false;
  }
  out = resolved;
  std::free(resolved);
  return true;
}

}  // namespace torvane
