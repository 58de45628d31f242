// The built-in self-test: the engine end to end on small files in the
// temporary directory, plus the window's layout and scheduling rules.
#pragma once

namespace torvane {

// Runs every check in a fixed order, printing "PASS name" or "FAIL name"
// for each (41 lines) and then "selftest: all pass" or "selftest:
// FAILURES" on standard output. A failing check does not stop the run.
//
// Works in "vtf-selftest" and "vtf-groups" under $TMPDIR (or /tmp), which
// it leaves behind; the first is reused, the second made afresh. Both must
// be directories of this user that no link leads to; a directory that
// cannot be prepared fails the checks that need it, with the reason on
// standard error. The applies leave two backup directories in the current
// working directory.
//
// Returns 0 when every check passed, 1 otherwise (also when standard output
// could not be written).
int selftest();

}  // namespace torvane
