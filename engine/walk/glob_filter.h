// The files a search takes by its globs (--glob): those that at least one
// including glob matches (when there is one) and no excluding glob
// ("!GLOB") matches. A glob matches a path when it matches the path itself
// or a directory above it, so an excluding glob keeps the walk out of the
// directories it matches. Globs have the .gitignore syntax (ignore_rules.h)
// and are matched against the path below the walk's root.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/walk/ignore_rules.h"
#include "engine/walk/path_filter.h"

namespace torvane {

class GlobFilter final : public PathFilter {
 public:
  // Makes the filter of `globs` in `filter`. For a malformed or empty glob
  // returns false with `err` set, and `filter` is left as it was.
  static bool make(const std::vector<std::string>& globs,
                   std::shared_ptr<const PathFilter>& filter, std::string& err);

  DirTest dir(const std::string& rel) const override;

 private:
  GlobFilter() = default;

  std::vector<IgnoreRule> include_;
  std::vector<IgnoreRule> exclude_;
};

}  // namespace torvane
