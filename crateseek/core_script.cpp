#include "crateseek/core_script.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include "sys/win32_text.h"
#endif

extern const char crateseek_core_py[];
extern const std::size_t crateseek_core_py_size;

namespace torvane {

std::string_view core_script_text() {
  return std::string_view(crateseek_core_py, crateseek_core_py_size);
}

std::string core_temp_root() {
  const char* temp = std::getenv("TEMP");
  return temp != nullptr && *temp != '\0' ? temp : temp_root();
}

namespace {

// The platform's half: this program's directory in the environment.
#ifdef _WIN32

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

#else

void set_program_dir_variable() {
  std::error_code ec;
  const std::filesystem::path exe =
      std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) {
    unsetenv(kCoreProgramDirVariable);
  } else {
    setenv(kCoreProgramDirVariable, exe.parent_path().c_str(), 1);
  }
}

#endif

}  // namespace

std::unique_ptr<PythonScript> write_core_script() {
  set_program_dir_variable();
  return std::make_unique<PythonScript>(core_script_text(), "vantor-crateseek-",
                                        "vantor-crateseek-core-XXXXXX.py",
                                        core_temp_root(), "TEMP");
}

}  // namespace torvane
