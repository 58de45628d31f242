#include "crateseek/extract_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torvane {

namespace {

// Whether the folder as it stands is one extraction may use.
bool check(const std::string& path, const struct stat& st, std::string& err) {
  if (S_ISLNK(st.st_mode)) {
    err = path + " is a symbolic link";
  } else if (!S_ISDIR(st.st_mode)) {
    err = path + " is not a folder";
  } else if (st.st_uid != geteuid()) {
    err = path + " belongs to another user";
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    err = path + " is writable by group or others";
  } else {
    return true;
  }
  return false;
}

}  // namespace

bool prepare_extract_dir(const std::string& path, std::string& err) {
  if (path.empty()) {
    err = "no folder given";
    return false;
  }
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || mkdir(path.c_str(), 0700) != 0) {
      err = "cannot create " + path + ": " + std::strerror(errno);
      return false;
    }
    // Whatever now stands there (the umask or another process may have had
    // a say) is checked like a folder that was there before.
    if (lstat(path.c_str(), &st) != 0) {
      err = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  return check(path, st, err);
}

}  // namespace torvane
