// Accept and Undo on Windows' own terms: a file that another program holds
// open, letting others only read it, cannot be written; the apply reports
// it, and the undo that follows puts back the others without a word about
// it.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "engine/edit/apply.h"
#include "engine/edit/restore.h"
#include "engine/edit/scan.h"
#include "engine/match/opts.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

TEST(WindowsUndo, AFileTheApplyCouldNotWriteIsNoFailureToRestore) {
  const fs::path top =
      fs::temp_directory_path() /
      ("torvane-undo-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(top / "tree");
  const fs::path a = top / "tree" / "a.txt", b = top / "tree" / "b.txt";
  write_all(a, "foo a\n");
  write_all(b, "foo b\n");
  const HANDLE held = CreateFileW(b.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const fs::path before = fs::current_path();
  fs::current_path(top);

  const std::string root = (top / "tree").string();
  const ScanResult scan = scan_groups(root, "foo", "bar", Opts{}, true);
  ASSERT_EQ(scan.groups.size(), 2u) << scan.error;
  const ApplyReport report = apply_groups(scan.groups, false, root, "");
  EXPECT_EQ(report.files, 1);
  ASSERT_EQ(report.failures.size(), 1u) << report.error;
  EXPECT_EQ(read_all(a), "bar a\n");
  EXPECT_EQ(read_all(b), "foo b\n");

  std::string err;
  EXPECT_EQ(restore_backup((top / report.backup_dir).string(), err), 1);
  EXPECT_EQ(err, "");
  EXPECT_EQ(read_all(a), "foo a\n");

  fs::current_path(before);
  CloseHandle(held);
  std::error_code ec;
  fs::remove_all(top, ec);
}

}  // namespace
}  // namespace torvane
