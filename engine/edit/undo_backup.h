// Before an undo writes a backup's copies back, what those files hold now
// is saved, so that edits made since the accept are not lost.
#pragma once

#include <string>

namespace torvane {

// Reads `dir`/manifest.tsv and copies the current content of every listed
// file that restore_backup would write and that exists into a new backup
// directory (make_backup_dir, in `backup_parent`; "" is the current working
// directory), each copy
// with its file's mode, with a manifest of the usual format (copy name,
// path, sha256_hex and last-write time of the current content) and the same
// root record. So the new directory can itself be restored. What
// restore_backup leaves alone is passed over: a path outside the recorded
// tree or reached through a link, a link at a listed path. Returns true
// with `saved` set to the new directory's path, or to "" when no listed
// file exists (nothing to save); false with `err` set when the manifest or
// the root record cannot be read or a copy cannot be made (the partial
// directory is removed).
bool back_up_before_restore(const std::string& dir,
                            const std::string& backup_parent,
                            std::string& saved, std::string& err);

}  // namespace torvane
