/*
 * Sorts globs into including and excluding rules, then builds the test for one directory's
 * entries. dir() works out once whether the directory or one above it is included, and the `take`
 * function uses that for each name.
 */
#include "engine/walk/glob_filter.h"

namespace torvane {

namespace {

bool any_matches(const std::vector<IgnoreRule>& rules, std::string_view path,
                 bool is_dir) {
  for (const IgnoreRule& r : rules) {
    if (r.matches(path, is_dir)) return true;
  }
  return false;
}

}  // namespace

bool GlobFilter::make(const std::vector<std::string>& globs,
                      std::shared_ptr<const PathFilter>& filter,
                      std::string& err) {
  std::shared_ptr<GlobFilter> f(new GlobFilter);
  for (const std::string& g : globs) {
    std::optional<IgnoreRule> rule;
    if (!IgnoreRule::parse(g, rule, err)) return false;
    if (!rule) {
      err = "empty glob '" + g + "'";
      return false;
    }
    (rule->negated() ? f->exclude_ : f->include_).push_back(std::move(*rule));
  }
  filter = std::move(f);
  return true;
}

PathFilter::DirTest GlobFilter::dir(const std::string& rel) const {
  // Whether an including glob matches this directory or one above it.
  bool included = include_.empty();
  // For "a/b/c" this tries "a", "a/b" and "a/b/c"; the root's empty path tries none.
  for (size_t end = 0; !included && end < rel.size();) {
    end = rel.find('/', end + 1);
    if (end == std::string::npos) end = rel.size();
    included = any_matches(include_, std::string_view(rel).substr(0, end), true);
  }
  DirTest t;
  // The function holds `this`, so it must not outlive the filter.
  t.take = [this, included, prefix = rel.empty() ? rel : rel + "/"](
               std::string_view name, bool is_dir) {
    thread_local std::string path;
    path.assign(prefix).append(name);
    if (any_matches(exclude_, path, is_dir)) return false;
    // A directory is taken even without a match, since files below it may match.
    return is_dir || included || any_matches(include_, path, false);
  };
  return t;
}

}  // namespace torvane
