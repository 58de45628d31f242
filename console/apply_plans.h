// Writes flat replace plans to disk, each file only after a backup copy of
// it is safely on disk.
#pragma once

#include <string>
#include <vector>

#include "engine/records.h"

namespace torvane {

struct ApplyPlansResult {
  std::string backup_dir;           // "" when it could not be created
  std::vector<std::string> errors;  // one message per failure, in order
};

// Creates a fresh backup directory (make_backup_dir) holding "manifest.txt",
// copies every planned file into it and flushes the copies to disk; only
// then, plan by plan, writes each plan's new content over its file and adds
// the manifest line "PATH COUNT". Copies are named by the file's name; when
// that name is already used in this directory (two files of the same name,
// or a file named "manifest.txt") the copy gets the first free name NAME.1,
// NAME.2, ... (with NAME cut short where the name would grow past 255 bytes)
// and the line ends with " -> COPY". A file whose copy cannot be
// made is left alone and gets no line. A file whose write fails is put back
// from its copy, and its line ends with " (not changed: write failed)".
// Every failure adds a message naming the path and the reason; the other
// files are still done. Without a backup nothing is written.
ApplyPlansResult apply_plans(const std::vector<Plan>& plans);

}  // namespace torvane
