// The POSIX half of private_dir.h: mkdir and mkdtemp.
#include "sys/private_dir.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace torvane {

std::string temp_root() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

bool make_own_dir(const std::string& dir, bool reuse, std::string& err) {
  if (mkdir(dir.c_str(), 0700) == 0) return true;
  const int e = errno;
  if (e != EEXIST || !reuse) {
    err = "cannot create " + dir + ": " + std::strerror(e);
    return false;
  }
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != geteuid()) {
    err = dir + " is not a directory of this user; not used";
    return false;
  }
  return true;
}

bool PrivateDir::create(const std::string& prefix, std::string& err,
                        const std::string& root, const std::string& variable) {
  if (!check_temp_root(root, variable, err)) return false;
  std::string tmpl = root + "/" + prefix + "XXXXXX";
  // mkdtemp creates the directory with mode 0700 and fails on any name
  // that already exists, links included.
  if (mkdtemp(tmpl.data()) == nullptr) {
    err = "cannot create a private directory under " + root + ": " +
          std::strerror(errno);
    return false;
  }
  path_ = tmpl;
  return true;
}

}  // namespace torvane
