// A choice of the entries of a walked tree, made beyond the walk's own rules
// (hidden names, skipped directories, the language): the globs and ignore
// files of a search.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace torvane {

class PathFilter {
 public:
  // Whether the entry `name` of the directory is taken; a directory
  // (`is_dir`) that is not taken is not entered.
  using EntryTest = std::function<bool(std::string_view name, bool is_dir)>;

  struct DirTest {
    EntryTest take;       // null: every entry is taken
    std::string warning;  // for the walk to pass on, or empty
  };

  virtual ~PathFilter() = default;

  // The test for the entries of the directory `rel`: its path below the
  // walk's root, names joined by "/", empty for the root itself. The walk
  // calls it once for each directory it lists, on any thread, and only
  // after the directory's parent was asked and took it.
  virtual DirTest dir(const std::string& rel) const = 0;
};

// A filter that takes what both `a` and `b` take; either may be null.
std::shared_ptr<const PathFilter> both_filters(std::shared_ptr<const PathFilter> a,
                                               std::shared_ptr<const PathFilter> b);

}  // namespace torvane
