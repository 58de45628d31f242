// Another Windows program on the clipboard, for the tests that paste into
// and copy out of the windows under Wine:
//
//     clipboard_tool.exe set    puts standard input, read as UTF-8, on the
//                               clipboard as CF_UNICODETEXT
//     clipboard_tool.exe get    writes the clipboard's CF_UNICODETEXT to
//                               standard output as UTF-8
//
// Exits 0 when done, 1 when the clipboard could not be opened, set or
// read (get of a clipboard without text included), 2 for a bad argument.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sys/win32_text.h"

namespace {

// OpenClipboard fails while another program holds the clipboard open: a
// few tries, 50 ms apart.
bool open_clipboard() {
  for (int i = 0; i < 40; ++i) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(50);
  }
  return false;
}

int set_text() {
  std::string utf8;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;) {
    utf8.append(buf, n);
  }
  const std::wstring wide = torvane::widen(utf8);
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (mem == nullptr) return 1;
  void* p = GlobalLock(mem);
  if (p == nullptr) {
    GlobalFree(mem);
    return 1;
  }
  std::memcpy(p, wide.c_str(), bytes);
  GlobalUnlock(mem);
  if (!open_clipboard()) {
    GlobalFree(mem);
    return 1;
  }
  EmptyClipboard();
  const bool set = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
  CloseClipboard();
  if (!set) GlobalFree(mem);  // owned by the clipboard once set
  return set ? 0 : 1;
}

int get_text() {
  if (!open_clipboard()) return 1;
  int status = 1;
  if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(mem))) {
      const std::string utf8 = torvane::narrow(wide);
      GlobalUnlock(mem);
      status = std::fwrite(utf8.data(), 1, utf8.size(), stdout) == utf8.size()
                   ? 0
                   : 1;
    }
  }
  CloseClipboard();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // The bytes as they are: no line-end or end-of-file translation.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc == 2 && std::strcmp(argv[1], "set") == 0) return set_text();
  if (argc == 2 && std::strcmp(argv[1], "get") == 0) return get_text();
  std::fputs("usage: clipboard_tool set|get\n", stderr);
  return 2;
}
