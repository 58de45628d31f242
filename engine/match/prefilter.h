// A search for any of a set of strings, run before the full matcher: it
// finds the lines worth matching. Built on Hyperscan (Vectorscan) where the
// build has it, and otherwise on one LiteralSearch per string. Internal to
// engine/regex.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

class Prefilter {
 public:
  static constexpr size_t npos = std::string_view::npos;

  // A prefilter for `strings` (non-empty, none holding a line feed), which
  // match without regard to ASCII case when `icase`; null when this build
  // cannot search for them quickly (without Hyperscan, a case-insensitive
  // string made only of letters).
  static std::unique_ptr<const Prefilter> make(
      const std::vector<std::string>& strings, bool icase);

  // Whether this build searches with the multi-string library.
  static bool vectorized();

  virtual ~Prefilter() = default;

  // The offset of a byte of an occurrence of one of the strings that starts
  // at or after `pos`, on the first line from `pos` on that holds one (lines
  // end at line feeds); npos when there is none. Safe to call from several
  // threads at once.
  virtual size_t find(std::string_view buf, size_t pos) const = 0;
};

}  // namespace torvane
