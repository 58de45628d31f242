// extract_dir_os.h on Windows: swapping a folder there takes the right to
// remove it (DELETE) or to remove names in its parent (FILE_DELETE_CHILD).
// A right to add names alone, which a drive root usually gives every user,
// is no such right: an existing folder cannot be put aside with it.
#include "crateseek/extract_dir_os.h"

namespace torvane {

std::string parent_refusal(const FolderFacts& f, bool root) {
  if (!f.folder) return "is a link or reparse point";
  if (!f.ours && !f.system) return "belongs to another user";
  if (f.names_removable || (f.removable && !root))
    return "lets others rename or remove what is in it";
  return "";
}

}  // namespace torvane
