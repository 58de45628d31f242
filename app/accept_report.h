// The reports an accept and an undo leave in the preview: what was written
// or restored, file by file, every conflict and failure with its reason,
// the backup directory in full and how to undo. Each begins with the
// one-line form the status line shows, then a blank line.
#pragma once

#include <string>

#include "engine/edit/history.h"
#include "engine/edit/restore.h"
#include "engine/records.h"

namespace torvane {

// The report of the accept `r`, whose one-line form is `headline`.
std::string accept_report(const std::string& headline, const ApplyReport& r);

// The report of an undo of `step`, whose one-line form is `headline`:
// `outcome` is what the restore did, `saved` the backup of the files as
// they were before it ("" when none was needed).
std::string undo_report(const std::string& headline, const HistoryRecord& step,
                        const RestoreOutcome& outcome,
                        const std::string& saved);

// The console command that restores `backup_dir`, its directory quoted for
// this platform's shell.
std::string console_undo_command(const std::string& backup_dir);

}  // namespace torvane
