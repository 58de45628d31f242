// parent_console.h: only Windows has programs without a console; a POSIX
// program keeps the descriptors its parent gave it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "sys/parent_console.h"

namespace torvane {
namespace {

struct StdStream {
  DWORD id;               // the Win32 standard handle
  int fd;                 // the C runtime's descriptor
  FILE* stream;           // the C stream
  const char* device;     // the console device it reads or writes
  const wchar_t* wdevice;
  DWORD access;
  const char* mode;
};

bool valid(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  SetLastError(NO_ERROR);
  return GetFileType(h) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

// Makes descriptor `s.fd` a descriptor of the console device.
bool open_descriptor(const StdStream& s) {
  HANDLE h = CreateFileW(s.wdevice, s.access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_TEXT);
  if (fd < 0) {
    CloseHandle(h);
    return false;
  }
  if (fd == s.fd) return true;
  const bool ok = _dup2(fd, s.fd) == 0;
  _close(fd);
  return ok;
}

// Points `s` at the attached console at every level. freopen gives the
// stream the lowest free descriptor, which need not be the standard one;
// that is then made a copy of it, since some output is written to the
// descriptor directly.
void reopen(const StdStream& s) {
  if (std::freopen(s.device, s.mode, s.stream) != nullptr) {
    const int fd = _fileno(s.stream);
    if (fd < 0 || (fd != s.fd && _dup2(fd, s.fd) != 0)) return;
  } else {
    // Wine's C runtime refuses to reopen a stream that started without a
    // console, and leaves it as it was: the stream is given the standard
    // descriptor, opened on the console here.
    if (!open_descriptor(s)) return;
#ifndef _UCRT
    s.stream->_file = s.fd;
#endif
  }
  const intptr_t h = _get_osfhandle(s.fd);
  if (h != -1) SetStdHandle(s.id, reinterpret_cast<HANDLE>(h));
}

}  // namespace

void attach_parent_console() {
  const StdStream streams[] = {
      {STD_INPUT_HANDLE, 0, stdin, "CONIN$", L"CONIN$",
       GENERIC_READ | GENERIC_WRITE, "r"},
      {STD_OUTPUT_HANDLE, 1, stdout, "CONOUT$", L"CONOUT$",
       GENERIC_READ | GENERIC_WRITE, "w"},
      {STD_ERROR_HANDLE, 2, stderr, "CONOUT$", L"CONOUT$",
       GENERIC_READ | GENERIC_WRITE, "w"},
  };
  bool missing[3];
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    missing[i] = !valid(GetStdHandle(streams[i].id));
    any = any || missing[i];
  }
  if (!any) return;
  // ERROR_ACCESS_DENIED: the process has a console already (Wine gives a
  // window program its parent's), which is the one wanted.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) &&
      GetLastError() != ERROR_ACCESS_DENIED)
    return;
  for (int i = 0; i < 3; ++i)
    if (missing[i]) reopen(streams[i]);
}

}  // namespace torvane
