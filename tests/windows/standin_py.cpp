// A stand-in for the Python launcher, py.exe. It writes its command line,
// as UTF-8, to the file STANDIN_RECORD names; prints each argument it got
// (as the C runtime split the command line) on a line "ARG\t" + the
// argument's UTF-8 bytes in hex; prints the canned protocol lines of
// STANDIN_LINES (separated by "|"); then waits for ever when STANDIN_HANG
// is set, or exits with the status STANDIN_STATUS (0 when unset).
//
// With STANDIN_LOG set it stands in for the crateseek core instead: it
// writes its arguments, each as UTF-8 followed by a NUL byte, to a new file
// "run-NNN" in that folder (NNN counting the runs before; the file appears
// whole, renamed into place), then prints what
// a Python script prints on Windows, in text mode (each line end a CR LF):
// "canned: " + the core's command (the argument after the script) and
// "canned line 2" on standard output, then "canned warning" on standard
// error, and exits 1 (or, with STANDIN_HANG set, waits for ever, as a core
// stuck on a large member would).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr,
                                    nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1)
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring env(const wchar_t* name) {
  wchar_t buf[4096];
  const DWORD n = GetEnvironmentVariableW(name, buf, 4096);
  return n > 0 && n < 4096 ? std::wstring(buf, n) : std::wstring();
}

// The core's stand-in of STANDIN_LOG; `argv` starts with "-3", "-I" and
// the script.
int canned_core(const std::wstring& log, int argc, wchar_t** argv) {
  int runs = 0;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((log + L"\\run-*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do ++runs;
    while (FindNextFileW(h, &found));
    FindClose(h);
  }
  // Written whole under another name first, so that a reader never sees
  // part of a run.
  wchar_t name[16];
  std::swprintf(name, 16, L"\\run-%03d", runs);
  const std::wstring part = log + L"\\part";
  FILE* f = _wfopen(part.c_str(), L"wb");
  if (f == nullptr) return 99;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = utf8(argv[i]);
    std::fwrite(arg.c_str(), 1, arg.size() + 1, f);
  }
  if (std::fclose(f) != 0 || !MoveFileW(part.c_str(), (log + name).c_str()))
    return 99;
  const std::string command = argc > 4 ? utf8(argv[4]) : std::string();
  std::printf("canned: %s\ncanned line 2\n", command.c_str());
  std::fflush(stdout);
  std::fputs("canned warning\n", stderr);
  std::fflush(stderr);
  if (!env(L"STANDIN_HANG").empty()) Sleep(INFINITE);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring log = env(L"STANDIN_LOG");
  if (!log.empty()) return canned_core(log, argc, argv);
  _setmode(_fileno(stdout), _O_BINARY);
  const std::wstring record = env(L"STANDIN_RECORD");
  if (!record.empty()) {
    FILE* f = _wfopen(record.c_str(), L"wb");
    if (f != nullptr) {
      const std::string line = utf8(GetCommandLineW());
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
  }
  std::string out;
  for (int i = 1; i < argc; ++i) {
    out += "ARG\t";
    for (unsigned char c : utf8(argv[i])) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", c);
      out += hex;
    }
    out += "\n";
  }
  std::string lines = utf8(env(L"STANDIN_LINES").c_str());
  for (char& c : lines)
    if (c == '|') c = '\n';
  if (!lines.empty()) out += lines + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  if (!env(L"STANDIN_HANG").empty()) Sleep(INFINITE);
  return std::wcstol(env(L"STANDIN_STATUS").c_str(), nullptr, 10);
}
