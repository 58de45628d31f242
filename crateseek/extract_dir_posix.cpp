// extract_dir_os.h on POSIX: whoever may write a folder above, unless it
// is sticky, may rename names in it.
#include "crateseek/extract_dir_os.h"

namespace torvane {

std::string parent_refusal(const FolderFacts& f, bool) {
  if (!f.ours && !f.system) return "belongs to another user";
  if (f.shared && !f.sticky) return "is writable by group or others";
  return "";
}

}  // namespace torvane
