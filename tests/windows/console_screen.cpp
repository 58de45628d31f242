// Runs a console program in a console of its own and prints what the
// console then shows:
//     console_screen.exe PROGRAM [ARG...]
// The rest of the command line is passed on unchanged. The console's code
// page is 437, in which UTF-8 bytes show as other characters, so only text
// written as characters reads right. Each screen row up to the cursor is
// printed as UTF-8, its trailing spaces removed, on this program's own
// standard output; the exit status is the program's, or 125 when it cannot
// be started.
#include <windows.h>

#include <string>

#include "tests/windows/start_program.h"

namespace {

std::string utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

int main() {
  const HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);
  const std::wstring command = rest_of_command_line();
  FreeConsole();
  if (!AllocConsole()) return 125;
  SetConsoleOutputCP(437);
  const HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                  0, nullptr);
  if (screen == INVALID_HANDLE_VALUE) return 125;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  const int status = run_to_end(command, si);

  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen, &info)) return 125;
  std::string text;
  for (SHORT y = 0; y < info.dwCursorPosition.Y; ++y) {
    std::wstring row(info.dwSize.X, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, row.data(), info.dwSize.X, {0, y},
                                &read);
    row.resize(row.find_last_not_of(L' ') + 1);
    text += utf8(row) + "\n";
  }
  DWORD written = 0;
  WriteFile(report, text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
  return status;
}
