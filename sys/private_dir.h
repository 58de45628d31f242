// A private temporary directory for files handed to a child process: a
// fresh directory that only this user can enter, holding files created
// exclusively, all removed again when the object goes away.
#pragma once

#include <string>
#include <string_view>

namespace torvane {

// The temporary directory: $TMPDIR, or /tmp when TMPDIR is unset or empty
// (on Windows the one GetTempPathW gives, from TMP or TEMP).
std::string temp_root();

// The variable a user sets to move temp_root() elsewhere.
#ifdef _WIN32
inline constexpr char kTempRootVariable[] = "TMP";
#else
inline constexpr char kTempRootVariable[] = "TMPDIR";
#endif

// Whether private directories may be made in `root` (its real path is
// looked at; a root that cannot be looked at passes, and creating in it
// then fails with its own reason): only when it is owned by this user or by the
// system (root; on Windows SYSTEM or the Administrators) in which nobody
// else may rename or remove names, since whoever may could move a private
// directory aside and put their own in its place. On POSIX the group or
// others may write to it only with the sticky bit set. Otherwise returns
// false with `err` naming the directory and the variable `variable` to set
// instead, e.g. "the temporary directory /srv/t belongs to another user;
// set TMPDIR to a directory of your own".
bool check_temp_root(const std::string& root, const std::string& variable,
                     std::string& err);

// Creates the directory `dir` with mode 0700. With `reuse`, an existing
// directory is accepted when it is a real directory (not a link) owned by
// this user (on Windows: not a reparse point). On failure returns false
// with `err` set ("cannot create DIR: REASON", or "DIR is not a directory
// of this user; not used").
bool make_own_dir(const std::string& dir, bool reuse, std::string& err);

class PrivateDir {
 public:
  // Holds no directory until create().
  PrivateDir() = default;
  // Removes the directory and everything in it (links are removed, never
  // followed).
  ~PrivateDir();
  // Creates a new directory, mode 0700, under `root` named `prefix` + six
  // random characters (mkdtemp), once check_temp_root(root, variable)
  // passes. On failure returns false with `err` saying why, and the object
  // still holds no directory. Called once.
  bool create(const std::string& prefix, std::string& err,
              const std::string& root = temp_root(),
              const std::string& variable = kTempRootVariable);
  // Removes the directory and everything in it now, as the destructor
  // would; path() stays as it was.
  void remove() const;
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  // The directory's path, relative when `root` is; empty until create()
  // succeeds.
  const std::string& path() const { return path_; }

  // The path of the file `name` (one path element) in the directory; false
  // with `err` set when `name` is not a plain file name or there is no
  // directory.
  bool file_path(const std::string& name, std::string& path,
                 std::string& err) const;

  // Creates the file `name` (one path element) in the directory, which
  // must not exist yet (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600), and writes
  // `data` with every write checked. Returns true with `path` set to the
  // file's path; otherwise false with `err` set (a partly written file may
  // be left until the directory goes).
  bool write_file(const std::string& name, std::string_view data,
                  std::string& path, std::string& err) const;

 private:
  std::string path_;
};

}  // namespace torvane
