// "history.tsv" in the state directory (state_dir.h): one line per apply
// and per undo of the suite's programs, appended whole under a lock so that
// programs applying at once are all recorded. Fields are separated by tabs
// and a line ends with a line feed:
//   apply TIME PROGRAM FILES REPLACEMENTS ROOT BACKUP_DIR
//   undo TIME PROGRAM BACKUP_DIR
//   prune TIME PROGRAM BACKUP_DIR
// TIME is nanoseconds since the Unix epoch; BACKUP_DIR is as the program
// gave it, made absolute. An apply is undone once a later undo line names
// its backup directory, and its backup is gone once a later prune line
// (written by history --prune as it removes the directory) names it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

struct HistoryRecord {
  int64_t time = 0;  // ns since the Unix epoch
  std::string program;
  int64_t files = 0;
  int64_t replacements = 0;
  std::string root;
  std::string backup_dir;
  bool undone = false;
  int64_t pruned = 0;  // when its backup was removed by prune, else 0
};

// Appends one line to `path` (created 0600 when missing; never through a
// link) while holding its lock (file_lock.h); a line left without its line
// feed by an earlier crash is ended first. Fields that hold a tab, line
// feed or carriage return are refused. On failure returns false with `err`
// set.
bool append_history_line(const std::string& path,
                         const std::vector<std::string>& fields,
                         std::string& err);

// Records an apply, an undo of `backup_dir`, or the removal of `backup_dir`
// by prune in the history.tsv of the state directory. On failure returns
// false with `err` set.
bool record_apply(const HistoryRecord& record, std::string& err);
bool record_undo(const std::string& program, const std::string& backup_dir,
                 std::string& err);
bool record_prune(const std::string& program, const std::string& backup_dir,
                  std::string& err);

// The applies of the history text `text`, oldest first, each with its
// undone and pruned marks. A line that is not a whole record is skipped and counted in
// `damaged`.
std::vector<HistoryRecord> parse_history(std::string_view text,
                                         int& damaged);

// Reads the history.tsv of the state directory: true with `records` (none
// when there is no history yet, and then nothing is made on disk); false
// with `err` set when it cannot be read or is not a regular file of this
// user.
bool read_history(std::vector<HistoryRecord>& records, int& damaged,
                  std::string& err);

// The time now as the history records it: ns since the Unix epoch.
int64_t now_ns();

// `path` as the history records it: made absolute and lexically normal.
std::string recorded_path(const std::string& path);

// The path of history.tsv in the state directory, which is made ready.
bool history_path(std::string& path, std::string& err);

}  // namespace torvane
