// Writes flat replace plans to disk, each file only after a backup copy of
// it and its manifest line are safely on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/records.h"
#include "engine/edit/rewrite_hook.h"

namespace torvane {

struct ApplyPlansResult {
  std::string backup_dir;           // "" when it could not be created
  std::vector<std::string> errors;  // one message per failure, in order
  // One per file written that undo cannot put back, in order.
  std::vector<std::string> warnings;
  int64_t files = 0;                // files rewritten
  int64_t replacements = 0;         // the replacements in them
};

// Applies `plans`, which were made for the files under `root`, in two
// phases.
//
// The copy phase creates a fresh backup directory (make_backup_dir, in
// `backup_parent`; "" is the current working directory) and
// copies every planned file into it, read afresh without following a link
// and only when it is still the file that was planned (same device, inode,
// size and last-write time) with the content that was planned (same
// sha256_hex, and still text). Copies are named by the file's name; when that
// name is already used in this directory (two files of the same name, or a
// file named "manifest.txt") the copy gets the first free name NAME.1,
// NAME.2, ... (with NAME cut short where the name would grow past 255
// bytes); "manifest.tsv" and "root.txt" are taken the same way. Then "manifest.txt" gets one line per copy, "PATH COUNT", ended by
// " -> COPY" when the copy is not named by the file's name, each line in
// one write; beside it the engine's "manifest.tsv" (manifest.h: copy name,
// path, sha256_hex and last-write time of the copied content) lists every
// copy whose path and name it can hold (a path with a tab or carriage
// return is left out, and its file, still copied and written, adds a
// warning that undo will not put it back), and "root.txt" records `root`
// (backup_root.h), so that restore_backup can undo the apply. Then the
// copies and the manifests are flushed to disk. Without a
// complete backup nothing is written.
//
// The write phase overwrites each copied file in place with its plan's new
// content through rewrite_in_place: a file swapped or changed since its
// copy is left alone, and a failed write is put back from the copy. After
// a file that could not be put back, nothing more is written.
//
// Not copied, and so never written: a file whose name holds a line feed
// (the manifest could not record it), a file whose real path lies outside
// `root`, a file already planned under another name ("same file as PATH"),
// a file changed since it was planned, a file that cannot be read or
// copied. Every file not written adds a message naming it and the reason.
// `before_rewrite`, when set, is called before each rewrite.
ApplyPlansResult apply_plans(const std::vector<Plan>& plans,
                             const std::string& root,
                             const std::string& backup_parent,
                             const RewriteHook& before_rewrite = {});

}  // namespace torvane
