// Writes the replacements of a grouped scan, after a backup of every file
// about to change and a check that none changed since the scan.
#pragma once

#include <vector>

#include "engine/records.h"

namespace torvane {

// Applies `groups` (with `selected_only`, only selected groups and, in them,
// only selected items; otherwise everything). A group whose file no longer
// matches its fingerprint (digest, last-write time, size) or cannot be read
// is a conflict and is left alone. Every file about to change is first
// copied into a new backup directory in the current working directory (see
// make_backup_dir) and listed in its "manifest.tsv"; only when every copy
// and the manifest are on disk are the files overwritten in place. A file
// that cannot be written is put back from its copy and listed in
// `failures`, as is a group whose path cannot be recorded in the manifest;
// `files` and `replacements` count only files really rewritten. When the
// backup cannot be completed, no file is overwritten and `error` says why.
ApplyReport apply_groups(const std::vector<FileGroup>& groups,
                         bool selected_only);

}  // namespace torvane
