// Text at the Win32 boundary (Windows only). The program keeps every text,
// paths included, as UTF-8; each Win32 call takes and gives UTF-16.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace torvane {

// UTF-8 to UTF-16. An invalid sequence becomes U+FFFD.
std::wstring widen(std::string_view utf8);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);

// The UTF-16 name of `path` for a Win32 call. Paths here are built from
// UTF-8 text, which the C++ library widens byte by byte (each byte one
// UTF-16 unit); such a path is decoded as the UTF-8 it was made from. A
// path whose units are not all bytes, or whose bytes are not UTF-8, is
// taken as the UTF-16 it holds.
std::wstring wide_path(const std::filesystem::path& path);

// A FILETIME (100-nanosecond steps since 1601-01-01) as nanoseconds since
// the Unix epoch, the way Python's st_mtime_ns has it on Windows.
int64_t unix_ns_of_filetime(uint64_t steps);

// The FILETIME steps of `ns` nanoseconds since the Unix epoch, rounded
// towards the past.
uint64_t filetime_of_unix_ns(int64_t ns);

// The text of the Win32 error `code` (GetLastError), without a line end.
std::string win32_error_text(unsigned long code);

}  // namespace torvane
