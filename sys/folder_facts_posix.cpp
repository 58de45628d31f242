// The POSIX half of folder_facts.h.
#include "sys/folder_facts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torvane {

FolderLook look_at_folder(const std::string& path, FolderFacts& facts,
                          std::string& err) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return FolderLook::kMissing;
    err = std::strerror(errno);
    return FolderLook::kFailed;
  }
  facts.link = S_ISLNK(st.st_mode);
  facts.folder = S_ISDIR(st.st_mode);
  facts.ours = st.st_uid == geteuid();
  facts.system = st.st_uid == 0;
  facts.shared = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  facts.sticky = (st.st_mode & S_ISVTX) != 0;
  return FolderLook::kFound;
}

bool make_private_folder(const std::string& path, std::string& err) {
  // mkdir's mode passes through the umask, which can only take bits away.
  if (mkdir(path.c_str(), 0700) == 0) return true;
  err = std::strerror(errno);
  return false;
}

}  // namespace torvane
