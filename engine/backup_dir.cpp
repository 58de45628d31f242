#include "engine/backup_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace torvane {

bool make_backup_dir(std::string& dir, std::string& err) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32];
  if (localtime_r(&now, &local) == nullptr ||
      std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0) {
    err = "cannot format the backup directory's time stamp";
    return false;
  }
  const std::string base = std::string(kBackupDirPrefix) + stamp;
  // A bound on the probing, so that a directory full of old backups of the
  // same second cannot keep the loop going for ever.
  constexpr int kMaxProbe = 100000;
  for (int i = 0; i <= kMaxProbe; ++i) {
    std::string name = i == 0 ? base : base + "-" + std::to_string(i);
    if (mkdir(name.c_str(), 0777) == 0) {
      dir = name;
      return true;
    }
    if (errno != EEXIST) {
      err = "cannot create backup directory " + name + ": " +
            std::strerror(errno);
      return false;
    }
  }
  err = "cannot create backup directory " + base + ": every name is taken";
  return false;
}

}  // namespace torvane
