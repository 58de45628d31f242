// The Windows half of private_dir.h. The directory is made under the
// user's own temporary directory, once its owner and access list are found
// to keep other users out, with a random name claimed by one
// CreateDirectoryW.
#include <windows.h>
#include <bcrypt.h>

#include "sys/private_dir.h"
#include "sys/win32_text.h"

namespace torvane {

namespace {

constexpr char kNameChars[] =
    "abcdefghijklmnopqrstuvwxyz0123456789";  // case-blind file names
constexpr int kNameLength = 6;
constexpr int kAttempts = 100;

// Maps each random byte to a character by its remainder; the array's size less its terminating
// zero is 36, so byte 40 gives index 4, 'e'. Returns false, leaving `out` untouched, when the
// system gives no random bytes.
bool random_name(std::string& out) {
  unsigned char bytes[kNameLength];
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes,
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return false;
  out.clear();
  for (unsigned char b : bytes) out.push_back(kNameChars[b % (sizeof kNameChars - 1)]);
  return true;
}

}  // namespace

std::string temp_root() {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 2, buf);
  // On success the result is the length without the terminating zero; a larger value is the size
  // the buffer would have needed, so its contents cannot be used.
  if (n == 0 || n > MAX_PATH + 1) return ".";
  std::string root = narrow(std::wstring_view(buf, n));
  while (root.size() > 3 && (root.back() == '\\' || root.back() == '/'))
    root.pop_back();
  return root;
}

bool make_own_dir(const std::string& dir, bool reuse, std::string& err) {
  const std::wstring wide = widen(dir);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
  // Read at once, before building the message can make another call that replaces the code.
  const DWORD code = GetLastError();
  if (code != ERROR_ALREADY_EXISTS || !reuse) {
    err = "cannot create " + dir + ": " + win32_error_text(code);
    return false;
  }
  // These are the attributes of the name itself, so a link to a directory shows as a reparse point
  // and is refused.
  const DWORD attrs = GetFileAttributesW(wide.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES ||
      (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    err = dir + " is not a directory of this user; not used";
    return false;
  }
  return true;
}

bool PrivateDir::create(const std::string& prefix, std::string& err,
                        const std::string& root, const std::string& variable) {
  if (!check_temp_root(root, variable, err)) return false;
  std::string suffix;
  for (int i = 0; i < kAttempts; ++i) {
    if (!random_name(suffix)) {
      err = "cannot create a private directory under " + root +
            ": no random numbers";
      return false;
    }
    const std::string dir = root + "\\" + prefix + suffix;
    if (CreateDirectoryW(widen(dir).c_str(), nullptr)) {
      // Set only after this call made the directory itself, since the destructor deletes whatever
      // path_ names.
      path_ = dir;
      return true;
    }
    const DWORD code = GetLastError();
    // Only a name already taken is worth another draw; any other failure would recur, so it ends
    // the loop with its reason.
    if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) {
      err = "cannot create a private directory under " + root + ": " +
            win32_error_text(code);
      return false;
    }
  }
  err = "cannot create a private directory under " + root +
        ": every name is taken";
  return false;
}

}  // namespace torvane
