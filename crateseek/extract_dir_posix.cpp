// extract_dir_os.h on POSIX: every folder above must be safe from others.
#include <filesystem>
#include <system_error>

#include "crateseek/extract_dir_os.h"
#include "sys/folder_facts.h"
#include "sys/path_text.h"

namespace torvane {

bool parents_check(const std::string& path, std::string& err) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path up = fs::canonical(fs::absolute(text_path(path), ec).parent_path(),
                              ec);
  if (ec) {
    err = "cannot read the folders above " + path + ": " + ec.message();
    return false;
  }
  while (true) {
    const std::string shown = path_text(up);
    FolderFacts f;
    std::string why;
    if (look_at_folder(shown, f, why) != FolderLook::kFound) {
      err = "cannot read " + shown + ": " + why;
      return false;
    }
    if (!f.ours && !f.system) {
      err = shown + ", above " + path + ", belongs to another user";
      return false;
    }
    if (f.shared && !f.sticky) {
      err = shown + ", above " + path + ", is writable by group or others";
      return false;
    }
    if (up == up.parent_path()) return true;
    up = up.parent_path();
  }
}

}  // namespace torvane
