// What the close box of a window does on Windows: sends it the system
// command SC_CLOSE. The test desktop under Wine has no window frames to
// click, so the tests use this instead.
//
//     post_close.exe TITLE
//
// Exits 0 once the command was posted to the top-level window titled TITLE,
// 1 when there is no such window, 2 for a bad argument.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: post_close TITLE\n", stderr);
    return 2;
  }
  HWND hwnd = FindWindowW(nullptr, argv[1]);
  if (hwnd == nullptr) {
    std::fputs("post_close: no such window\n", stderr);
    return 1;
  }
  return PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
}
