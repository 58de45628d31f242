// What private_dir.h does the same way on every platform.
#include "sys/private_dir.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "sys/checked_io.h"
#include "sys/folder_facts.h"
#include "sys/path_text.h"
#include "sys/real_path.h"

namespace torvane {

namespace {

// What a plain file name may not hold: a separator (on Windows also ":",
// which names a drive or a stream).
#ifdef _WIN32
constexpr std::string_view kNotInName = "/\\:";
#else
constexpr std::string_view kNotInName = "/";
#endif

}  // namespace

PrivateDir::~PrivateDir() { remove(); }

void PrivateDir::remove() const {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(text_path(path_), ec);
}

bool check_temp_root(const std::string& root, const std::string& variable,
                     std::string& err) {
  // What cannot be looked at is left to the creation, which then fails
  // with its own reason.
  std::string real, why;
  FolderFacts facts;
  if (!real_path(root, real, why) ||
      look_at_folder(real, facts, why) != FolderLook::kFound || !facts.folder)
    return true;
  const std::string advice =
      "; set " + variable + " to a directory of your own";
  if (!facts.ours && !facts.system) {
    err = "the temporary directory " + root + " belongs to another user" +
          advice;
    return false;
  }
  if (facts.shared && !facts.sticky) {
    err = "others may rename or remove names in the temporary directory " +
          root + advice;
    return false;
  }
  return true;
}

bool PrivateDir::file_path(const std::string& name, std::string& path,
                           std::string& err) const {
  if (path_.empty()) {
    err = "no private directory was made";
    return false;
  }
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(kNotInName) != std::string::npos) {
    err = "not a plain file name: " + name;
    return false;
  }
  path = path_ + kPathSeparator + name;
  return true;
}

bool PrivateDir::write_file(const std::string& name, std::string_view data,
                            std::string& path, std::string& err) const {
  std::string file;
  if (!file_path(name, file, err)) return false;
  std::string why;
  if (!write_new_file(file, data, why)) {
    err = file + ": " + why;
    return false;
  }
  path = file;
  return true;
}

}  // namespace torvane
