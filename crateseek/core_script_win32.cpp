// core_script_os.h on Windows: the executable is the module's own file,
// and the variable is set in the environment that child processes inherit.
#include <windows.h>

#include <string>

#include "crateseek/core_script.h"
#include "crateseek/core_script_os.h"
#include "sys/win32_text.h"

namespace torvane {

void set_program_dir_variable() {
  std::wstring exe(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, exe.data(),
                                     static_cast<DWORD>(exe.size()));
  const std::wstring name = widen(kCoreProgramDirVariable);
  exe.resize(n < exe.size() ? n : 0);
  const std::size_t sep = exe.find_last_of(L"\\/");
  if (sep == std::wstring::npos) {
    SetEnvironmentVariableW(name.c_str(), nullptr);
  } else {
    SetEnvironmentVariableW(name.c_str(), exe.substr(0, sep).c_str());
  }
}

}  // namespace torvane
