/*
 * Warns only when the lookup says that nothing is there; a path that cannot be examined, for
 * example for lack of permission, gives no warning.
 */
#include "console/missing_root.h"

#include <filesystem>
#include <system_error>

#include "console/output.h"
#include "sys/path_text.h"

namespace torvane {

void warn_if_missing(const std::string& root) {
  std::error_code ec;
  const std::filesystem::file_status st =
      std::filesystem::status(text_path(root), ec);
  if (st.type() == std::filesystem::file_type::not_found &&
      ec == std::errc::no_such_file_or_directory)
    print_warning(root + ": no such file or directory");
}

}  // namespace torvane
