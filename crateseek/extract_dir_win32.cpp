// extract_dir_os.h on Windows: the folder's own access list is the answer,
// so the folders above it are not asked.
#include "crateseek/extract_dir_os.h"

namespace torvane {

bool parents_check(const std::string&, std::string&) { return true; }

}  // namespace torvane
