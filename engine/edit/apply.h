// Writes the replacements of a grouped scan, after a backup of every file
// about to change and a check that none changed since the scan.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/records.h"
#include "engine/edit/rewrite_hook.h"

namespace torvane {

// Applies `groups` (with `selected_only`, only selected groups and, in them,
// only selected items; otherwise everything), which were found under `root`.
// A group whose file no longer matches its fingerprint (digest, last-write
// time, size) or cannot be read is a conflict and is left alone. Every file
// about to change is first copied into a new backup directory in
// `backup_parent` (see make_backup_dir: "" is the current working
// directory), with its mode, and
// listed in its "manifest.tsv", and `root` is recorded beside it
// (backup_root.h); only when every copy and the manifest are on disk are the
// files overwritten in place, each through rewrite_in_place, so that a file
// swapped or edited since its check is a conflict too.
//
// Not written, and listed in `failures` with the reason: a group whose path
// cannot be recorded in the manifest, whose file (links resolved) lies
// outside `root`, or whose file was already written for an earlier group
// ("same file as PATH"); a file whose write failed (put back from its copy
// when it had been emptied). After a file that could not be put back, no
// further file is written, and each is listed as not written. `files` and
// `replacements` count only files really rewritten. When the backup cannot
// be completed, no file is overwritten and `error` says why.
// `before_rewrite`, when set, is called before each rewrite. Once `stop`
// (when given) is set, the file being rewritten is finished and every later
// one is left, listed in `failures` as "not written: stopped".
ApplyReport apply_groups(const std::vector<FileGroup>& groups,
                         bool selected_only, const std::string& root,
                         const std::string& backup_parent,
                         const RewriteHook& before_rewrite = {},
                         const std::atomic<bool>* stop = nullptr);

}  // namespace torvane
