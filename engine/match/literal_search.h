// Search for a fixed string of bytes: the matcher's fast path for patterns
// that hold no operator. It looks for the needle's rarest byte (by its
// frequency in source text) with memchr and compares the rest around it.
// Internal to engine/regex.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvane {

class LiteralSearch {
 public:
  static constexpr size_t npos = std::string_view::npos;

  // With `icase`, ASCII letters match in either case (and no other byte
  // has a case). Check usable() before find().
  LiteralSearch(std::string needle, bool icase);

  // False for an empty needle, and for a case-insensitive one made of
  // letters only, which has no byte of a single spelling to look for.
  bool usable() const { return usable_; }

  size_t size() const { return needle_.size(); }

  // Start of the first occurrence at or after `pos`, or npos.
  size_t find(std::string_view hay, size_t pos) const;

 private:
  bool equal_at(const char* start) const;

  std::string needle_;
  bool icase_;
  bool usable_ = false;
  size_t rare_ = 0;  // offset in the needle of the byte looked for
};

}  // namespace torvane
