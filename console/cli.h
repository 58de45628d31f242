// The console's search and replace commands, shared by torvane-console and
// the window program's --cli switch.
#pragma once

#include <string>
#include <vector>

#include "engine/edit/rewrite_hook.h"

namespace torvane {

// Runs "search" or "replace": `args` starts at the command word, followed by
// ROOT, PATTERN and then, in any order, REPL (the first argument that is not
// a switch) and the switches --find-regex, --no-find-regex, --replace-regex,
// --no-replace-regex, -i, -w and --apply. Results go to standard output,
// summaries, warnings and errors to standard error. Returns the exit status:
// 0 on success, 2 for too few arguments or a bad pattern, 1 when standard
// output cannot be written or --apply could not back up or write a file.
// `before_rewrite` is handed to the apply (see apply_plans), `before_read`
// called before each file is read (see rewrite_hook.h).
int run_cli(const std::vector<std::string>& args,
            const RewriteHook& before_rewrite = {},
            const ReadHook& before_read = {});

}  // namespace torvane
