// The extraction folder check on Windows: a folder it makes admits this
// user alone, and reparse points and folders others may write to are
// refused untouched.
#include <windows.h>
#include <aclapi.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crateseek/extract_dir.h"
#include "sys/test_support.h"
#include "sys/win32_text.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::vector<BYTE> my_user() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
  CloseHandle(token);
  return user;
}

PSID sid_of(std::vector<BYTE>& user) {
  return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

// Gives the folder `path` the access list `dacl` (null: no list at all,
// which lets everyone do anything).
bool set_dacl(const std::string& path, ACL* dacl) {
  std::wstring wide = widen(path);
  return SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION, nullptr, nullptr,
                               dacl, nullptr) == ERROR_SUCCESS;
}

// An access list: this user may do anything, and Everyone `rights`.
std::vector<BYTE> shared_acl(DWORD rights) {
  BYTE world[SECURITY_MAX_SID_SIZE];
  DWORD world_size = sizeof world;
  EXPECT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, world, &world_size));
  std::vector<BYTE> user = my_user();
  std::vector<BYTE> bytes(1024);
  ACL* acl = reinterpret_cast<ACL*>(bytes.data());
  EXPECT_TRUE(InitializeAcl(acl, 1024, ACL_REVISION));
  EXPECT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS,
                                  sid_of(user)));
  EXPECT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, rights, world));
  return bytes;
}

TEST(ExtractDirWindows, CreatesAMissingFolderForThisUserAlone) {
  TempDir tmp;
  const std::string dir = (tmp / "out").string();
  std::string err;
  ASSERT_TRUE(prepare_extract_dir(dir, err)) << err;
  EXPECT_TRUE(fs::is_directory(dir));

  // Every entry lets in this user or the system, nobody else.
  ACL* dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(widen(dir).c_str(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &dacl, nullptr, &sd),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(dacl, nullptr);
  std::vector<BYTE> user = my_user();
  EXPECT_GE(dacl->AceCount, 1u);
  bool user_may_write = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &raw));
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    PSID sid = const_cast<DWORD*>(&ace->SidStart);
    const bool mine = EqualSid(sid, sid_of(user)) != 0;
    EXPECT_TRUE(mine || IsWellKnownSid(sid, WinLocalSystemSid)) << "entry " << i;
    user_may_write |= mine && (ace->Mask & FILE_ADD_FILE) != 0;
  }
  EXPECT_TRUE(user_may_write);
  LocalFree(sd);
  // Accepted again as it stands.
  EXPECT_TRUE(prepare_extract_dir(dir, err)) << err;
}

TEST(ExtractDirWindows, RefusesUnsafeFoldersAndChangesNothing) {
  TempDir tmp;
  std::vector<BYTE> writable = shared_acl(FILE_ALL_ACCESS);
  std::vector<BYTE> readable = shared_acl(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE);
  const std::pair<const char*, ACL*> folders[] = {
      {"no-list", nullptr},
      {"everyone-writes", reinterpret_cast<ACL*>(writable.data())},
      {"everyone-reads", reinterpret_cast<ACL*>(readable.data())},
  };
  for (const auto& [name, dacl] : folders) {
    fs::create_directory(tmp / name);
    ASSERT_TRUE(set_dacl((tmp / name).string(), dacl)) << name;
  }
  testing::write_bytes(tmp / "file", "x");
  struct Case {
    const char* name;
    std::string path;
    const char* why;  // nullptr: accepted
  };
  std::vector<Case> cases = {
      {"no access list", (tmp / "no-list").string(),
       "is writable by group or others"},
      {"everyone may write", (tmp / "everyone-writes").string(),
       "is writable by group or others"},
      {"everyone may only read", (tmp / "everyone-reads").string(), nullptr},
      {"a file", (tmp / "file").string(), "is not a folder"},
      {"missing parent", (tmp / "no" / "out").string(), "cannot create"},
      {"empty path", "", "no folder given"},
  };
  // Links made by the build (Wine cannot make one): "link" to a folder
  // beside it and "dangling" to nothing.
  const char* links = std::getenv("EXTRACT_TEST_LINKS");
  ASSERT_NE(links, nullptr) << "EXTRACT_TEST_LINKS is not set";
  cases.push_back({"link to a folder", std::string(links) + "\\link",
                   "is a symbolic link"});
  // Refused either as a link or, where the system cannot see it, as a name
  // a folder cannot be made at.
  cases.push_back({"dangling link", std::string(links) + "\\dangling", ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    EXPECT_EQ(prepare_extract_dir(c.path, err), c.why == nullptr) << err;
    if (c.why != nullptr) {
      EXPECT_NE(err.find(c.why), std::string::npos) << err;
    }
  }
  EXPECT_FALSE(fs::exists(tmp / "no"));
  EXPECT_FALSE(fs::exists(std::string(links) + "\\gone"));
}

// A folder is refused below one that lets others remove names in it;
// below one they may only read, it is taken. (Wine keeps a folder's access
// list as Unix permissions: a right to remove names comes back only with
// the write bit, as part of every right to write; DELETE alone, which is
// refused too, does not come back at all; and a right to add names alone,
// which a drive root gives and which is taken, comes back as one to remove
// them as well. So those cases cannot be shown here.)
TEST(ExtractDirWindows, RefusesAFolderBelowOneOthersMaySwap) {
  TempDir tmp;
  std::vector<BYTE> remove_names = shared_acl(
      FILE_GENERIC_READ | FILE_GENERIC_EXECUTE | FILE_GENERIC_WRITE |
      FILE_DELETE_CHILD);
  std::vector<BYTE> read_only = shared_acl(
      FILE_GENERIC_READ | FILE_GENERIC_EXECUTE);
  const struct {
    const char* name;
    ACL* dacl;
    bool taken;
  } parents[] = {
      {"remove-names", reinterpret_cast<ACL*>(remove_names.data()), false},
      {"read-only", reinterpret_cast<ACL*>(read_only.data()), true},
  };
  for (const auto& p : parents) {
    SCOPED_TRACE(p.name);
    const fs::path parent = tmp / p.name;
    fs::create_directory(parent);
    // The folder itself, made before the parent's list is set, and one
    // still to be made.
    const fs::path there = parent / "there";
    const fs::path made = parent / "made";
    std::string err;
    ASSERT_TRUE(prepare_extract_dir(there.string(), err)) << err;
    ASSERT_TRUE(set_dacl(parent.string(), p.dacl));
    for (const fs::path& dir : {there, made}) {
      EXPECT_EQ(prepare_extract_dir(dir.string(), err), p.taken) << err;
      if (!p.taken) {
        EXPECT_NE(err.find(parent.string() + ", above "), std::string::npos)
            << err;
        EXPECT_NE(err.find("lets others rename or remove what is in it"),
                  std::string::npos) << err;
      }
    }
    EXPECT_EQ(fs::exists(made), p.taken);
  }
}

}  // namespace
}  // namespace torvane
