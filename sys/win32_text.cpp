/*
 * Converts text, paths and file times between the program's forms and those of Win32. Path
 * conversions rest on widen() and narrow(), with wide_path() first undoing the byte-by-byte
 * widening where it finds one. Error messages pass through narrow() too.
 */
#include "sys/win32_text.h"

#include "sys/path_text.h"

#include <windows.h>

namespace torvane {

std::wstring widen(std::string_view utf8) {
  // The conversion call rejects a length of zero, so empty text is answered here.
  if (utf8.empty()) return {};
  // The first call only measures. With an explicit length no terminator is counted, so n is
  // exactly the string's size.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      out.data(), n);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(),
                          static_cast<int>(utf16.size()), nullptr, 0,
                          nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                      out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring wide_path(const std::filesystem::path& path) {
  const std::wstring& units = path.native();
  std::string bytes;
  bytes.reserve(units.size());
  for (wchar_t u : units) {
    // A unit above 0xFF cannot be a widened byte, so the path is real UTF-16.
    if (u > 0xFF) return units;
    bytes.push_back(static_cast<char>(u));
  }
  // The strict flag makes invalid UTF-8 fail instead of turning into U+FFFD, which would name
  // another file. Units C3 A9 become the single unit E9, but a lone E9 is kept as it is.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                    static_cast<int>(bytes.size()), nullptr, 0);
  if (n == 0 && !bytes.empty()) return units;
  return widen(bytes);
}

std::string path_text(const std::filesystem::path& path) {
  return narrow(wide_path(path));
}

std::filesystem::path text_path(std::string_view text) {
  return std::filesystem::path(widen(text));
}

namespace {

constexpr int64_t kEpochSteps = 116444736000000000;  // 1601 to 1970

}  // namespace

int64_t unix_ns_of_filetime(uint64_t steps) {
  return (static_cast<int64_t>(steps) - kEpochSteps) * 100;
}

uint64_t filetime_of_unix_ns(int64_t ns) {
  int64_t steps = ns / 100;
  // Division truncates towards zero, so a negative remainder needs one step more: -150 gives -1,
  // then -2, while -200 stays at -2.
  if (ns % 100 < 0) steps -= 1;
  return static_cast<uint64_t>(steps + kEpochSteps);
}

std::string win32_error_text(unsigned long code) {
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text = n > 0 ? narrow(std::wstring_view(buf, n)) : std::string();
  // The system allocated the buffer, and narrow() has already copied its text.
  if (buf != nullptr) LocalFree(buf);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' ||
                           text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  // Reached when the lookup failed or trimming left nothing.
  if (text.empty()) text = "Windows error " + std::to_string(code);
  return text;
}

}  // namespace torvane
