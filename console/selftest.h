// The built-in self-test: the engine end to end on small files in the
// temporary directory, plus the window's layout and scheduling rules.
#pragma once

namespace torvane {

// Runs every check in a fixed order, printing "PASS name" or "FAIL name"
// for each (41 lines) and then "selftest: all pass" or "selftest:
// FAILURES" on standard output. A failing check does not stop the run.
//
// Works in "vtf-selftest" and "vtf-groups" inside a private directory of
// its own (PrivateDir "torvane-selftest.XXXXXX" under $TMPDIR, or /tmp),
// which it removes at the end; when that cannot be made, the checks that
// need it fail, with the reason on standard error. The applies leave two
// backup directories in the current working directory.
//
// Returns 0 when every check passed, 1 otherwise (also when standard output
// could not be written).
int selftest();

}  // namespace torvane
