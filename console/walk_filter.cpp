/*
 * Joins the glob and ignore-file filters into one; the filter of a switch not given stays null.
 * Globs are read first, so a malformed one fails before `opts` changes.
 */
#include "console/walk_filter.h"

#include <vector>

#include "console/output.h"
#include "engine/walk/glob_filter.h"
#include "engine/walk/ignore_tree.h"

namespace torvane {

bool set_walk_filter(const ConsoleArgs& args, Opts& opts, std::string& err) {
  std::shared_ptr<const PathFilter> globs;
  if (!args.globs.empty() && !GlobFilter::make(args.globs, globs, err))
    return false;
  std::shared_ptr<const PathFilter> ignores;
  if (args.gitignore) {
    std::vector<std::string> warnings;
    // Needs a ROOT, which parse_console_args() does not check.
    ignores = IgnoreTree::open(args.operands[0], warnings);
    for (const std::string& w : warnings) print_warning(w);
  }
  opts.filter = both_filters(std::move(globs), std::move(ignores));
  opts.threads = args.threads;
  return true;
}

}  // namespace torvane
