#include "crateseek/extract_dir.h"

#include <filesystem>
#include <system_error>

#include "crateseek/extract_dir_os.h"
#include "sys/folder_facts.h"
#include "sys/path_text.h"

namespace torvane {

namespace {

// Whether the folder as it stands is one extraction may use.
bool check(const std::string& path, const FolderFacts& f, std::string& err) {
  if (f.link) {
    err = path + " is a symbolic link";
  } else if (!f.folder) {
    err = path + " is not a folder";
  } else if (!f.ours) {
    err = path + " belongs to another user";
  } else if (f.shared) {
    err = path + " is writable by group or others";
  } else {
    return true;
  }
  return false;
}

// Whether no one but this user (or the system) can rename names in the
// folders above `path`, its real path up to the root (parent_refusal).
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
    const bool root = up == up.parent_path();
    FolderFacts f;
    std::string why;
    if (look_at_folder(shown, f, why) != FolderLook::kFound) {
      err = "cannot read " + shown + ": " + why;
      return false;
    }
    why = parent_refusal(f, root);
    if (!why.empty()) {
      err = shown + ", above " + path + ", " + why;
      return false;
    }
    if (root) return true;
    up = up.parent_path();
  }
}

}  // namespace

bool prepare_extract_dir(const std::string& path, std::string& err) {
  if (path.empty()) {
    err = "no folder given";
    return false;
  }
  FolderFacts facts;
  std::string why;
  const FolderLook look = look_at_folder(path, facts, why);
  if (look != FolderLook::kFound) {
    // No folder is made below folders that would be refused.
    std::error_code ec;
    if (look == FolderLook::kMissing &&
        std::filesystem::is_directory(
            std::filesystem::absolute(text_path(path), ec).parent_path(),
            ec) &&
        !parents_check(path, err))
      return false;
    if (look == FolderLook::kFailed || !make_private_folder(path, why)) {
      err = "cannot create " + path + ": " + why;
      return false;
    }
    // Whatever now stands there (another process may have had a say) is
    // checked like a folder that was there before.
    if (look_at_folder(path, facts, why) != FolderLook::kFound) {
      err = "cannot read " + path + ": " + (why.empty() ? "it is gone" : why);
      return false;
    }
  }
  return check(path, facts, err) && parents_check(path, err);
}

}  // namespace torvane
