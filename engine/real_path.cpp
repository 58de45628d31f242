/*
 * Resolves a path through realpath and tests by text alone whether a file lies under a root.
 */
#include "engine/real_path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace torvane {

bool real_path(const std::string& path, std::string& out, std::string& err) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    err = std::string("cannot resolve its path: ") + std::strerror(errno);
    return false;
  }
  out = resolved;
  std::free(resolved);
  return true;
}

bool path_within(std::string_view root, std::string_view file) {
  if (file.substr(0, root.size()) != root) return false;
  if (file.size() == root.size()) return true;
  // Without this separator test, root /a/b would take in /a/bc; a root such as / already ends in
  // one.
  return root.back() == '/' || file[root.size()] == '/';
}

}  // namespace torvane
