// The records that the engine's operations hand back by value: flat replace
// plans, grouped-scan results and apply reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/file_stamp.h"

namespace torvane {

// One file that a flat replace would change.
struct Plan {
  std::string path;         // UTF-8, as produced by the walk
  int32_t count = 0;        // matches replaced, empty ones included
  std::string diff;  // "--- path:N\n- old\n+ new\n" per changed line, the
                     // path with its control characters escaped
  // Where each changed line's texts lie in `diff`, in line order.
  struct Change {
    int32_t line = 0;
    size_t old_at = 0, old_size = 0;
    size_t new_at = 0, new_size = 0;
  };
  std::vector<Change> changes;
  std::string new_content;  // every line ended by a line feed
  FileStamp stamp;          // the file as it was read for the plan
  std::string hash;         // sha256_hex of the content the plan was made from
};

// One matching line of a grouped scan.
struct MatchItem {
  int32_t line = 0;      // 1-based
  std::string text;      // without the line feed and one trailing CR
  std::string new_text;  // after replacement; equals text in a search-only scan
  int32_t count = 0;     // matches in the line
  bool selected = true;
};

// Every matching line of one file or archive member, in line order, with the
// fingerprint of the content the lines were computed from.
struct FileGroup {
  std::string path;  // UTF-8; "archive!member" for an archive member
  std::string hash;  // sha256_hex of the whole scanned content (or archive)
  int64_t mtime = 0;  // last-write time, ns since the Unix epoch; 0 if unknown
  uint64_t size = 0;  // bytes of the scanned content (or archive file)
  bool selected = true;
  bool expanded = true;
  std::vector<MatchItem> items;
  std::string archive;  // empty for plain files
  std::string member;   // empty for plain files
  std::string fmt;      // archive format word; empty for plain files
};

struct ScanResult {
  std::vector<FileGroup> groups;  // groups with at least one item, walk order
  std::string error;  // "", "type a Find pattern (live)" or "bad regex: ..."
  int32_t files_done = 0;   // files started so far
  int32_t files_total = 0;  // files in the walk
  int32_t total = 0;        // sum of the counts of all items added
  bool cancelled = false;
  // The item cap cut the scan short: some file has matching lines that are
  // not among its items, so applying the items would leave them unchanged.
  bool capped = false;
  // Directories the walk could not enter (see iter_files), then lines left
  // out because the matcher hit a resource limit, one text each as
  // limit_warning() words it, in scan order; the caller shows them.
  std::vector<std::string> warnings;
};

// A file that an apply could not write, and why.
struct ApplyFailure {
  std::string path;
  std::string reason;
};

struct ApplyReport {
  int32_t files = 0;         // files rewritten
  int32_t replacements = 0;  // applied matches in the rewritten files
  std::string backup_dir;    // empty when none was created
  std::vector<std::string> written;    // the rewritten files, in order
  std::vector<std::string> conflicts;  // changed on disk or unreadable
  std::vector<ApplyFailure> failures;  // could not be backed up or written
  // "", "nothing selected to accept", "all selected files conflicted", or a
  // message saying that files failed or why nothing was written.
  std::string error;
};

}  // namespace torvane
