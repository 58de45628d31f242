// Paths as text. The program keeps every path as UTF-8 text; these turn a
// std::filesystem::path into that text and back (on Windows the C++
// library's own narrow conversion is not UTF-8).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace torvane {

// The separator this platform's paths are joined with.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The UTF-8 text of `path`.
std::string path_text(const std::filesystem::path& path);

// The path whose UTF-8 text is `text`, for the C++ library's file
// functions.
std::filesystem::path text_path(std::string_view text);

}  // namespace torvane
