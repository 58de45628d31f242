// A minimal PNG writer: 8-bit RGB, no compression (stored deflate blocks),
// so it needs no zlib. For screenshots of test windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvane::testing {

// Writes `rgb` (height rows of width pixels, 3 bytes each, top row first) to
// `path` as a PNG. Returns false when the file cannot be written.
bool write_png(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& rgb);

}  // namespace torvane::testing
