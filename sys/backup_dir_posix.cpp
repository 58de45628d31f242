// backup_dir_os.h on POSIX.
#include <sys/stat.h>

#include "sys/backup_dir_os.h"

namespace torvane {

// localtime_r fills the caller's buffer, not a shared static one, so threads don't clash.
bool local_time(std::time_t now, std::tm& local) {
  return localtime_r(&now, &local) != nullptr;
}

bool claim_dir(const std::string& name) {
  return mkdir(name.c_str(), 0700) == 0;
}

}  // namespace torvane
