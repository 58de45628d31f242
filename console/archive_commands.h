// The console's archive commands, archive-search and archive-replace: the
// archive helper scans (and, with --apply, rewrites) the archives under a
// root; this prints what it answers.
#pragma once

#include <string>
#include <vector>

namespace torvane {

// Runs "archive-search" ROOT PATTERN [toggles] or "archive-replace" ROOT
// PATTERN REPL [--apply] [toggles]; `args` starts at the command word.
// Toggles: --apply, --find-regex/--no-find-regex,
// --replace-regex/--no-replace-regex, -i, -w, --no-recursive, --hidden and
// --dravex; the last occurrence wins, anything else is ignored. Match
// lines, the apply report and verified and conflicting archives go to
// standard output; helper errors and the summary to standard error.
// Returns 2 (after the usage line) for too few arguments, 1 when standard
// output cannot be written, else 0, whatever the helper reported. On
// SIGTERM, SIGINT or SIGHUP meanwhile the helper is asked to stop (an apply
// stops once the archive it is rewriting is whole) and, once it has, the
// command returns 128 + the signal's number, its private folders removed.
int run_archive_command(const std::vector<std::string>& args);

}  // namespace torvane
