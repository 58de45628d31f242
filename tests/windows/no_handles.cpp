// Starts a program as a desktop shortcut would, with no standard handles,
// but from this console program, so that its console is the parent's:
//     no_handles.exe PROGRAM [ARG...]
// The rest of the command line is passed on unchanged. Exits with the
// program's status, or 125 when it cannot be started.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// The command line after this program's own name.
const wchar_t* rest_of_command_line() {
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

}  // namespace

int main() {
  std::wstring command = rest_of_command_line();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;  // and all three left null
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
