/*
 * Merges two path filters into one that asks both about each directory and takes an entry only
 * when neither turns it down, with their warnings joined.
 */
#include "engine/walk/path_filter.h"

#include <utility>

namespace torvane {

namespace {

class BothFilters final : public PathFilter {
 public:
  BothFilters(std::shared_ptr<const PathFilter> a, std::shared_ptr<const PathFilter> b)
      : a_(std::move(a)), b_(std::move(b)) {}

  DirTest dir(const std::string& rel) const override {
    DirTest a = a_->dir(rel);
    DirTest b = b_->dir(rel);
    DirTest t;
    t.warning = a.warning.empty() ? b.warning
                : b.warning.empty() ? a.warning
                                    : a.warning + "; " + b.warning;
    // If only one test is present it is passed on unwrapped; if both are null the result stays
    // null, which still means every entry is taken.
    if (!a.take || !b.take) {
      t.take = a.take ? std::move(a.take) : std::move(b.take);
      return t;
    }
    t.take = [ta = std::move(a.take), tb = std::move(b.take)](std::string_view name,
                                                             bool is_dir) {
      return ta(name, is_dir) && tb(name, is_dir);
    };
    return t;
  }

 private:
  const std::shared_ptr<const PathFilter> a_, b_;
};

}  // namespace

std::shared_ptr<const PathFilter> both_filters(std::shared_ptr<const PathFilter> a,
                                               std::shared_ptr<const PathFilter> b) {
  // With both null this returns null, so callers can get no filter back.
  if (!a) return b;
  if (!b) return a;
  return std::make_shared<BothFilters>(std::move(a), std::move(b));
}

}  // namespace torvane
