// What private_dir.h does the same way on every platform.
#include "sys/private_dir.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "sys/checked_io.h"
#include "sys/path_text.h"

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

PrivateDir::~PrivateDir() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(text_path(path_), ec);
}

bool PrivateDir::write_file(const std::string& name, std::string_view data,
                            std::string& path, std::string& err) const {
  if (path_.empty()) {
    err = error_;
    return false;
  }
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(kNotInName) != std::string::npos) {
    err = "not a plain file name: " + name;
    return false;
  }
  std::string file = path_ + kPathSeparator + name;
  std::string why;
  if (!write_new_file(file, data, why)) {
    err = file + ": " + why;
    return false;
  }
  path = file;
  return true;
}

}  // namespace torvane
