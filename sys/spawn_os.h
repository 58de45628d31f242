// The platform primitives under find_program (spawn.h). Each platform's
// half (spawn_posix.cpp, spawn_win32.cpp) implements them; spawn.cpp walks
// the search path with them.
#pragma once

#include <string>
#include <string_view>

namespace torvane {

#ifdef _WIN32
// A name holding one of these is a path, not looked up on the search path.
inline constexpr std::string_view kProgramPathChars = "/\\";
// What separates the elements of the search path and of the extensions.
inline constexpr char kSearchListSeparator = ';';
#else
inline constexpr std::string_view kProgramPathChars = "/";
inline constexpr char kSearchListSeparator = ':';
#endif

// Whether `path` is a file this platform can start as a program.
bool is_program_file(const std::string& path);

// The search path: the value of PATH, or this platform's default for it.
std::string program_search_path();

// The extensions, separated by kSearchListSeparator, that a program called
// `name` may have on disk; "" for the name alone.
std::string program_extensions(const std::string& name);

// The file `name` would be in the search-path element `dir`, without an
// extension; "" when the element is not looked in.
std::string program_in_dir(const std::string& dir, const std::string& name);

}  // namespace torvane
