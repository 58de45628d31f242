// The Windows half of folder_facts.h: reparse points stand for links, the
// owner and the access list of the folder for its owner and mode.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "sys/folder_facts.h"
#include "sys/win32_text.h"

namespace torvane {

namespace {

// The rights that let someone plant, rename or remove names in a folder,
// or give themselves those rights.
constexpr ACCESS_MASK kWriteRights =
    FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE |
    WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
// The rights that let someone give themselves any other.
constexpr ACCESS_MASK kControlRights = WRITE_DAC | WRITE_OWNER | GENERIC_ALL;
// The rights that let someone rename or remove the folder itself, and those
// that let them rename or remove the names in it.
constexpr ACCESS_MASK kRemoveRights = DELETE | kControlRights;
constexpr ACCESS_MASK kRemoveNameRights = FILE_DELETE_CHILD | kControlRights;

// The service account that owns much of the system's own folders.
constexpr wchar_t kTrustedInstaller[] =
    L"S-1-5-80-956008885-3418522649-1831038044-1856292357-2271214729";

struct HandleCloser {
  void operator()(void* h) const { CloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// This process's user and the owner its new objects get (they differ for
// an elevated administrator, whose objects belong to the Administrators).
struct Accounts {
  std::vector<BYTE> user, owner;  // TOKEN_USER, TOKEN_OWNER
  PSID user_sid() const {
    return reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
  }
  PSID owner_sid() const {
    return reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner;
  }
};

bool token_info(HANDLE token, TOKEN_INFORMATION_CLASS what,
                std::vector<BYTE>& out) {
  DWORD size = 0;
  GetTokenInformation(token, what, nullptr, 0, &size);
  if (size == 0) return false;
  out.resize(size);
  return GetTokenInformation(token, what, out.data(), size, &size) != 0;
}

bool this_process_accounts(Accounts& a, std::string& err) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) {
    err = win32_error_text(GetLastError());
    return false;
  }
  Handle token(raw);
  if (!token_info(raw, TokenUser, a.user) ||
      !token_info(raw, TokenOwner, a.owner)) {
    err = win32_error_text(GetLastError());
    return false;
  }
  return true;
}

bool is_well_known(PSID sid, WELL_KNOWN_SID_TYPE type) {
  return IsWellKnownSid(sid, type) != 0;
}

bool is_trusted_installer(PSID sid) {
  PSID ti = nullptr;
  if (!ConvertStringSidToSidW(kTrustedInstaller, &ti)) return false;
  const bool same = EqualSid(sid, ti) != 0;
  LocalFree(ti);
  return same;
}

// Whether an allowing entry of `dacl` (null: everyone may do anything)
// gives one of `rights` to an account other than ours or the system's.
bool others_may(const ACL* dacl, const Accounts& a, ACCESS_MASK rights) {
  if (dacl == nullptr) return true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(const_cast<ACL*>(dacl), i, &raw)) return true;
    const auto* header = static_cast<const ACE_HEADER*>(raw);
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // for the children
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    if ((ace->Mask & rights) == 0) continue;
    PSID sid = const_cast<DWORD*>(&ace->SidStart);
    if (EqualSid(sid, a.user_sid()) || EqualSid(sid, a.owner_sid()) ||
        is_well_known(sid, WinLocalSystemSid) ||
        is_well_known(sid, WinBuiltinAdministratorsSid) ||
        is_well_known(sid, WinCreatorOwnerSid)) {
      continue;
    }
    return true;
  }
  return false;
}

bool missing(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

}  // namespace

FolderLook look_at_folder(const std::string& path, FolderFacts& facts,
                          std::string& err) {
  // The name's own attributes, which a reparse point shows even where the
  // open below would go through it (Wine opens the target of a link).
  const std::wstring wide = widen(path);
  const DWORD attrs = GetFileAttributesW(wide.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (missing(code)) return FolderLook::kMissing;
    err = win32_error_text(code);
    return FolderLook::kFailed;
  }
  // Then the folder itself, not what a reparse point in its place leads
  // to; its owner and access list are read from this one handle.
  HANDLE raw = CreateFileW(
      wide.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
      nullptr);
  if (raw == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (missing(code)) return FolderLook::kMissing;
    err = win32_error_text(code);
    return FolderLook::kFailed;
  }
  Handle h(raw);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.get(), &info)) {
    err = win32_error_text(GetLastError());
    return FolderLook::kFailed;
  }
  // A link swapped in between shows in one of the two.
  facts.link = ((attrs | info.dwFileAttributes) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  facts.folder = !facts.link &&
                 (attrs & info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!facts.folder) return FolderLook::kFound;

  Accounts accounts;
  if (!this_process_accounts(accounts, err)) return FolderLook::kFailed;
  PSID owner = nullptr;
  ACL* dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  const DWORD code = GetSecurityInfo(
      h.get(), SE_FILE_OBJECT,
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
      &dacl, nullptr, &sd);
  if (code != ERROR_SUCCESS) {
    err = win32_error_text(code);
    return FolderLook::kFailed;
  }
  facts.ours = owner != nullptr && (EqualSid(owner, accounts.user_sid()) ||
                                    EqualSid(owner, accounts.owner_sid()));
  facts.system = owner != nullptr &&
                 (is_well_known(owner, WinLocalSystemSid) ||
                  is_well_known(owner, WinBuiltinAdministratorsSid) ||
                  is_trusted_installer(owner));
  facts.shared = others_may(dacl, accounts, kWriteRights);
  facts.removable = others_may(dacl, accounts, kRemoveRights);
  facts.names_removable = others_may(dacl, accounts, kRemoveNameRights);
  LocalFree(sd);
  return FolderLook::kFound;
}

bool make_private_folder(const std::string& path, std::string& err) {
  Accounts accounts;
  if (!this_process_accounts(accounts, err)) return false;
  // One entry: this user may do anything, here and in everything made
  // inside. Protected, so the parent's entries are not inherited.
  PSID user = accounts.user_sid();
  const DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) +
                         GetLengthSid(user) - sizeof(DWORD);
  std::vector<BYTE> acl_bytes(acl_size);
  ACL* acl = reinterpret_cast<ACL*>(acl_bytes.data());
  SECURITY_DESCRIPTOR sd;
  if (!InitializeAcl(acl, acl_size, ACL_REVISION) ||
      !AddAccessAllowedAceEx(acl, ACL_REVISION,
                             OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                             FILE_ALL_ACCESS, user) ||
      !InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    err = win32_error_text(GetLastError());
    return false;
  }
  SECURITY_ATTRIBUTES sa{sizeof sa, &sd, FALSE};
  if (CreateDirectoryW(widen(path).c_str(), &sa)) return true;
  err = win32_error_text(GetLastError());
  return false;
}

}  // namespace torvane
