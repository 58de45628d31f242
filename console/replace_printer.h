// How the replace command prints its preview: the plans' diffs as they are,
// in colour (the old line red, the new one green), or as JSON objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/output.h"
#include "engine/records.h"

namespace torvane {

class ReplacePrinter {
 public:
  ReplacePrinter(Output& out, bool color, bool json)
      : out_(out), color_(color), json_(json) {}

  // Every change of `plan`, in line order.
  void plan(const Plan& plan);
  // One changed line of the file (or archive member) `path`, which the
  // text forms show as `shown`.
  void change(std::string_view path, std::string_view shown, int32_t line,
              std::string_view old_text, std::string_view new_text);
  // The JSON summary: `replacements` matches replaced in `files` files (or
  // archive members).
  void summary(long long replacements, long long files);
  // "backup: DIR", or its JSON object.
  void backup(const std::string& dir);

 private:
  Output& out_;
  const bool color_;
  const bool json_;
  std::string buf_;
};

}  // namespace torvane
