// write_std under Wine: into a console through WriteConsoleW, read back from
// the console's screen as characters; into a file and a pipe as the very
// bytes given.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "sys/std_write.h"

namespace torvane {
namespace {

// UTF-8 with two- and three-byte sequences, an invalid byte and a CR LF.
const std::string kText = "caf\xc3\xa9 \xe2\x9c\x93 \xe2\x82\xac x\xff y\r\n";

// A descriptor of the C runtime for `h`, which it then owns.
int descriptor(HANDLE h) {
  return _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
}

TEST(StdWrite, AConsoleGetsTheCharacters) {
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  // A code page in which UTF-8 bytes would show as other characters.
  SetConsoleOutputCP(437);
  const HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                  0, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
  const COORD start = info.dwCursorPosition;
  const int fd = descriptor(screen);
  ASSERT_GE(fd, 0);
  std::string err;
  ASSERT_TRUE(write_std(fd, kText, err)) << err;

  // The invalid byte shows as U+FFFD.
  const std::wstring want = L"caf\u00e9 \u2713 \u20ac x\ufffd y";
  std::wstring got(want.size(), L'\0');
  DWORD read = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(screen, got.data(),
                                          static_cast<DWORD>(got.size()),
                                          start, &read));
  EXPECT_EQ(got, want);
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
  EXPECT_EQ(info.dwCursorPosition.X, 0);
  EXPECT_EQ(info.dwCursorPosition.Y, start.Y + 1);
  _close(fd);
  FreeConsole();
}

TEST(StdWrite, FilesAndPipesGetTheBytes) {
  wchar_t dir[MAX_PATH], name[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, dir), 0u);
  ASSERT_NE(GetTempFileNameW(dir, L"stw", 0, name), 0u);
  const HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  int fd = descriptor(file);
  std::string err;
  ASSERT_TRUE(write_std(fd, kText, err)) << err;
  _close(fd);
  const HANDLE back = CreateFileW(name, GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(back, INVALID_HANDLE_VALUE);
  std::string bytes(64, '\0');
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(back, bytes.data(), 64, &n, nullptr));
  CloseHandle(back);
  DeleteFileW(name);
  EXPECT_EQ(bytes.substr(0, n), kText);

  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  fd = descriptor(write_end);
  ASSERT_TRUE(write_std(fd, kText, err)) << err;
  _close(fd);
  ASSERT_TRUE(ReadFile(read_end, bytes.data(), 64, &n, nullptr));
  CloseHandle(read_end);
  EXPECT_EQ(bytes.substr(0, n), kText);
}

}  // namespace
}  // namespace torvane
