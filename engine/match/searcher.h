// Finds the lines of a file's content that hold a match, searching the
// content as one buffer and working out line boundaries only around matches.
// The result is exactly that of searching every line on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/match/regex.h"

namespace torvane {

// How a line is cut from the content before it is matched.
enum class LineForm {
  kKeepCR,   // the line is everything up to its line feed (console search)
  kStripCR,  // one trailing carriage return is removed first (grouped scan)
};

// Called with the 1-based number and the text (in `form`) of each line that
// holds at least one match, in line order. With LineForm::kKeepCR the text
// is a view into the searched content. Return false to stop the search.
using LineVisitor = std::function<bool(int32_t line, std::string_view text)>;

// Called with the number of a line on which the matcher hit a resource limit,
// so that neither a match nor its absence could be established.
using LimitVisitor = std::function<void(int32_t line)>;

// The warning for such a line of the file `path`:
// "PATH:N: pattern too complex for this line, skipped".
std::string limit_warning(const std::string& path, int32_t line);

// The number of line feeds in `text`.
int32_t count_line_feeds(std::string_view text);

// Lines are the pieces of `content` between line feeds; a final piece after
// the last line feed is a line only when it is non-empty. Returns false when
// `on_line` stopped the search, true otherwise.
bool for_each_matching_line(std::string_view content, const Regex& re,
                            LineForm form, const LineVisitor& on_line,
                            const LimitVisitor& on_limit);

}  // namespace torvane
