/*
 * Decides by text alone whether a path is root or lies under it: /a/b holds /a/b/c, not /a/bc.
 */
#include "sys/path_text.h"
#include "sys/real_path.h"

namespace torvane {

bool path_within(std::string_view root, std::string_view file) {
  if (file.substr(0, root.size()) != root) return false;
  if (file.size() == root.size()) return true;
  return root.back() == kPathSeparator || file[root.size()] == kPathSeparator;
}

}  // namespace torvane
