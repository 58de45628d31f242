// The Windows half of python_script_os.h. The Python launcher is given the
// script's path, but the file stays open while the object lives, shared
// for reading only: nobody can write, rename or delete it meanwhile, nor
// rename the directory that holds it.
#include <windows.h>

#include "sys/python_script.h"
#include "sys/python_script_os.h"
#include "sys/win32_text.h"

namespace torvane {

const char kInterpreter[] = "py";
const std::vector<std::string> kInterpreterOptions{"-3", "-I"};
const char kPythonMissing[] =
    "Python 3 is needed for archives (py -3 was not found)";

bool hold_script(const std::string& path, std::string_view text,
                 HeldScript& held, std::string& err) {
  held = kNoScript;
  // CREATE_NEW fails on any existing name; opening the reparse point
  // itself means a link is never followed.
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                         nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    err = path + ": cannot create: " + win32_error_text(GetLastError());
    return false;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const std::size_t left = text.size() - done;
    const DWORD want = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD wrote = 0;
    if (!WriteFile(h, text.data() + done, want, &wrote, nullptr) ||
        wrote == 0) {
      err = path + ": " + win32_error_text(GetLastError());
      CloseHandle(h);
      return false;
    }
    done += wrote;
  }
  held = reinterpret_cast<HeldScript>(h);
  return true;
}

void let_go_script(HeldScript held) {
  if (held != kNoScript) CloseHandle(reinterpret_cast<HANDLE>(held));
}

std::string script_argument(const std::string& path, HeldScript,
                            int& pass_fd) {
  pass_fd = -1;
  return path;
}

}  // namespace torvane
