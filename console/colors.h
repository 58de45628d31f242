// The console's colours: grep's defaults, as terminal escape sequences.
#pragma once

#include <string>
#include <string_view>

#include "console/switches.h"

namespace torvane {

inline constexpr std::string_view kPathColor = "\x1b[35m";   // magenta
inline constexpr std::string_view kLineColor = "\x1b[32m";   // green
inline constexpr std::string_view kMatchColor = "\x1b[1;31m";  // bold red
inline constexpr std::string_view kRemovedColor = "\x1b[31m";  // red
inline constexpr std::string_view kAddedColor = "\x1b[32m";    // green
inline constexpr std::string_view kColorEnd = "\x1b[0m";

// Whether output is coloured: always, never, or (auto) when standard output
// is a terminal that shows colours and NO_COLOR is unset or empty.
bool use_color(ColorWhen when);

// Appends `text` to `out`, between `color` and kColorEnd when `on`.
void append_colored(std::string& out, bool on, std::string_view color,
                    std::string_view text);

}  // namespace torvane
