// The Windows half of state_dir.h: the local application data folder.
#include "sys/state_dir.h"

#include <windows.h>

#include "sys/win32_text.h"

namespace torvane {

StatePlace state_place() {
  StatePlace place{"", "LOCALAPPDATA", "Torvane"};
  wchar_t buffer[32768];
  const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, 32768);
  if (n > 0 && n < 32768) place.base = narrow(std::wstring_view(buffer, n));
  return place;
}

}  // namespace torvane
