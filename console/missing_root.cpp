#include "console/missing_root.h"

#include <sys/stat.h>

#include <cerrno>

#include "console/output.h"

namespace torvane {

void warn_if_missing(const std::string& root) {
  struct stat st;
  if (stat(root.c_str(), &st) != 0 && errno == ENOENT)
    print_warning(root + ": no such file or directory");
}

}  // namespace torvane
