/*
 * Builds a directory name from the current local second, then tries it and numbered variants until
 * claim_dir creates one. The failed mkdir itself tells that a name is taken, so there is no
 * separate look beforehand that another process could outrun.
 */
#include "sys/backup_dir.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "sys/backup_dir_os.h"
#include "sys/path_text.h"

namespace torvane {

std::string local_time_text(int64_t seconds, const char* format) {
  std::tm local{};
  char text[64];
  // strftime returns 0 when the result does not fit in `text`, whose content is then unspecified
  // and must not be returned.
  if (!local_time(static_cast<std::time_t>(seconds), local) ||
      std::strftime(text, sizeof text, format, &local) == 0)
    return "";
  return text;
}

bool make_backup_dir(const std::string& parent, std::string& dir,
                     std::string& err) {
  const std::string stamp =
      local_time_text(std::time(nullptr), "%Y%m%d-%H%M%S");
  if (stamp.empty()) {
    err = "cannot format the backup directory's time stamp";
    return false;
  }
  std::string base = std::string(kBackupDirPrefix) + stamp;
  if (!parent.empty()) {
    const char last = parent.back();
    base = parent + (last == '/' || last == kPathSeparator
                         ? std::string()
                         : std::string(1, kPathSeparator)) +
           base;
  }
  // A bound on the probing, so that a directory full of old backups of the
  // same second cannot keep the loop going for ever.
  constexpr int kMaxProbe = 100000;
  // The bare name comes first, then "-1" up to "-100000".
  for (int i = 0; i <= kMaxProbe; ++i) {
    std::string name = i == 0 ? base : base + "-" + std::to_string(i);
    if (claim_dir(name)) {
      dir = name;
      return true;
    }
    // Only a taken name is worth another try; other errors end the search at once.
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
