/*
 * Converts between paths and text without change, since native POSIX paths are already bytes.
 */
#include "sys/path_text.h"

namespace torvane {

std::string path_text(const std::filesystem::path& path) {
  return path.native();
}

std::filesystem::path text_path(std::string_view text) {
  return std::filesystem::path(text);
}

}  // namespace torvane
