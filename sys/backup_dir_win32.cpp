// backup_dir_os.h on Windows: the name is made wide for _wmkdir.
#include <direct.h>

#include "sys/backup_dir_os.h"
#include "sys/win32_text.h"

namespace torvane {

bool local_time(std::time_t now, std::tm& local) {
  return localtime_s(&local, &now) == 0;
}

bool claim_dir(const std::string& name) {
  return _wmkdir(widen(name).c_str()) == 0;
}

}  // namespace torvane
