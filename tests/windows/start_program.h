// What the test helpers that start a program share: the program's command
// line is the rest of the helper's own, handed on unchanged.
#pragma once

#include <windows.h>

#include <string>

// The command line after this program's own name.
inline const wchar_t* rest_of_command_line() {
  const wchar_t* p = GetCommandLineW();
  if (*p == L'"') {
    ++p;
    while (*p != L'\0' && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p != L'\0' && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

// Starts `command` with `si` and waits for it to end. Returns its exit
// status, or 125 when it cannot be started.
inline int run_to_end(std::wstring command, STARTUPINFOW& si) {
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &si, &pi))
    return 125;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(status);
}
