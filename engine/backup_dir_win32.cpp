// The Windows half of backup_dir.h: CreateDirectoryW claims each name.
#include <windows.h>

#include <ctime>

#include "engine/backup_dir.h"
#include "engine/win32_text.h"

namespace torvane {

std::string make_backup_dir(std::string& err) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32];
  if (localtime_s(&local, &now) != 0 ||
      std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0) {
    err = "cannot format the backup directory's time stamp";
    return "";
  }
  const std::string base = std::string(".torvane-backup-") + stamp;
  // A bound on the probing, so that a directory full of old backups of the
  // same second cannot keep the loop going for ever.
  constexpr int kMaxProbe = 100000;
  for (int i = 0; i <= kMaxProbe; ++i) {
    std::string name = i == 0 ? base : base + "-" + std::to_string(i);
    if (CreateDirectoryW(widen(name).c_str(), nullptr)) return name;
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) {
      err = "cannot create backup directory " + name + ": " +
            win32_error_text(code);
      return "";
    }
  }
  err = "cannot create backup directory " + base + ": every name is taken";
  return "";
}

}  // namespace torvane
