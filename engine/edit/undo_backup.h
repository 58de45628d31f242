// Before an undo writes a backup's copies back, what those files hold now
// is saved, so that edits made since the accept are not lost.
#pragma once

#include <string>

namespace torvane {

// Reads `dir`/manifest.tsv and copies the current content of every listed
// file that exists into a new backup directory (make_backup_dir, in the
// current working directory) with a manifest of the usual format: copy
// name, path, sha256_hex and last-write time of the current content. So the
// new directory can itself be restored. A link at a listed path is passed
// over, as restore_backup leaves it alone. Returns its path; "" with `err`
// empty when no listed file exists (nothing to save); "" with `err` set
// when the manifest cannot be read or a copy cannot be made (the partial
// directory is removed).
std::string back_up_before_restore(const std::string& dir, std::string& err);

}  // namespace torvane
