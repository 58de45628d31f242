// Running the archive helper script: the script is written and started as
// `python3 -I -u` by engine/python_script.h, and its standard output read as
// tab-separated record lines. Also the readings of its answers into the
// engine's records and the accept list handed to "gui-apply".
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/match/opts.h"
#include "engine/records.h"

namespace torvane {

// The exact text of the helper script.
std::string_view archive_helper_script();

// Console form: writes the script as "torvane-archive-" + pid + ".py" in a
// fresh 0700 directory under the temporary directory, runs it with `args`
// (each passed as one argument, unchanged), and returns every output line
// in order, trailing CRs and LFs removed. A line longer than 65,536 bytes
// (its line feed included) is read in pieces and dropped whole, and so is
// a last line without a line feed, since a cut record could pass for a
// complete one. The helper's standard error stays this process's. The exit
// status is not looked at. The directory and the script are removed
// afterwards. When the helper did not run at all, because the script could
// not be written ("cannot write the archive helper: " + the reason) or the
// interpreter could not be started (kPythonMissing when there is none),
// there are no lines and `err` says why; otherwise it is left empty.
//
// With `stop`, once the flag is set (seen within kCancelPollMs while the
// helper is quiet) the helper is asked to stop (Child::terminate): a scan
// ends at once, an apply once the archive it is rewriting is whole; the
// answer is what it printed until then.
std::vector<std::string> run_archive_helper(
    const std::vector<std::string>& args, std::string& err,
    const std::atomic<bool>* stop = nullptr);

// Window form: as above with the helper's standard error on the same pipe;
// each line of exactly three fields "PROGRESS", done, total is stored into
// `done` and `total` and not returned. When the helper did not run, the
// answer is the single line "ERR" + tab + the reason: the script's, or
// kPythonMissing, or "archive helper failed (Python 3 required)" when the
// interpreter was found but could not be started; so it is too when no
// line is returned and the exit status is not 0.
//
// With `cancel` (a scan's, never an apply's: a rewrite must not be cut
// short), the helper is killed once the flag is set, seen within
// kCancelPollMs while it is quiet, and reaped before this returns; the
// answer is then the lines read before.
std::vector<std::string> run_archive_helper(
    const std::vector<std::string>& args, std::atomic<int32_t>& done,
    std::atomic<int32_t>& total, const std::atomic<bool>* cancel = nullptr);

// The twelve arguments of a scan: "gui-scan", root, Find, template, then
// "1"/"0" for replace mode, the six flags of `opts` (find_regex,
// replace_regex, case_sensitive, whole_word, recursive, hidden) and dravex.
std::vector<std::string> scan_args(const std::string& root,
                                   const std::string& find,
                                   const std::string& repl, const Opts& opts,
                                   bool replace_mode, bool dravex);

// The reading of a gui-scan answer: each ERR message decoded, in order,
// into `errors`; one FileGroup per MEMBER (path "archive!member", the
// fingerprint and format of its ARCHIVE); one MatchItem per MATCH of the
// current group, its count added to `total`; END sets files_done and
// files_total. A MEMBER without MATCH lines leaves no group. Short lines,
// unknown tags and ARCHIVE lines whose time or size is no number are
// ignored (with such an ARCHIVE its members too).
ScanResult read_scan_answer(const std::vector<std::string>& lines,
                            std::vector<std::string>& errors);

// The window's reading: as above, with the ERR messages joined by " | "
// into `error`.
ScanResult read_scan_answer(const std::vector<std::string>& lines);

// A whole archive scan for the window: runs gui-scan (window form) and
// reads its answer; `cancelled` is set when `cancel` is set by the time the
// helper has finished, and setting it stops the helper (see above). Any of
// the three pointers may be null.
ScanResult scan_archives(const std::string& root, const std::string& find,
                         const std::string& repl, const Opts& opts,
                         bool replace_mode, bool dravex,
                         const std::atomic<bool>* cancel,
                         std::atomic<int32_t>* done,
                         std::atomic<int32_t>* total);

// The accept list for archive groups: "SELECTED_ONLY", "ROOT" with the
// root the scan was given (the helper rewrites no archive whose real path
// lies outside the root's), "BACKUP_PARENT" with `backup_parent` unless it
// is "" (the helper then makes its backup directory in its working
// directory), then per distinct archive in ascending byte
// order its ARCHIVE line (hash and time of its first group), the MEMBER
// line of each of its groups in list order with the group's selected flag,
// and under each the LINE of every item (with `selected_only`, only the
// selected items). Groups of plain files (empty `archive`) are left out.
std::string accept_list(const std::vector<FileGroup>& groups,
                        bool selected_only, const std::string& root,
                        const std::string& backup_parent = "");

// Runs "gui-apply" (console form) on the accept list `accept`, written as
// "torvane-spec-" + pid + ".tsv" in a fresh 0700 directory under the
// temporary directory and removed after the helper ends. `err` as for
// run_archive_helper(), or "cannot write the accept list: " + the reason;
// `stop` as there.
std::vector<std::string> run_archive_apply(
    const std::string& accept, std::string& err,
    const std::atomic<bool>* stop = nullptr);

// The reading of a gui-apply answer, every text decoded.
struct ArchiveApplyAnswer {
  bool reported = false;     // a REPORT record came
  int32_t archives = 0;      // archives rewritten
  int32_t replacements = 0;  // replacements made in them
  std::string backup_dir;    // empty when none was made
  std::vector<std::string> conflicts;  // changed since the scan, skipped
  std::vector<std::string> verified;   // rebuilt, verified and in place
  std::vector<std::string> errors;
};
ArchiveApplyAnswer read_apply_answer(const std::vector<std::string>& lines);

// The window's accept of archive groups found under `root`, backed up in
// `backup_parent` ("" for the working directory): the accept
// list, gui-apply (window form) and its answer as an ApplyReport: files =
// archives rewritten, `written` = those verified, the backup directory,
// the conflicts, and every error
// message joined by " | " in `error`. `done` and `total`, when given, get
// the 1-based number of the archive being rebuilt and the number to
// rebuild; once `stop` is set, the helper is asked to stop: it finishes
// the archive it is rebuilding and leaves the rest ("not rewritten:
// stopped" errors).
ApplyReport apply_archive_groups(const std::vector<FileGroup>& groups,
                                 bool selected_only, const std::string& root,
                                 const std::string& backup_parent,
                                 const std::atomic<bool>* stop = nullptr,
                                 std::atomic<int32_t>* done = nullptr,
                                 std::atomic<int32_t>* total = nullptr);

}  // namespace torvane
