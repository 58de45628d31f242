// A private temporary directory for files handed to a child process: a
// fresh directory that only this user can enter, holding files created
// exclusively, all removed again when the object goes away.
#pragma once

#include <string>
#include <string_view>

namespace torvane {

// The temporary directory: $TMPDIR, or /tmp when TMPDIR is unset or empty.
std::string temp_root();

// Creates the directory `dir` with mode 0700. With `reuse`, an existing
// directory is accepted when it is a real directory (not a link) owned by
// this user (on Windows: not a reparse point). On failure returns false
// with `err` set ("cannot create DIR: REASON", or "DIR is not a directory
// of this user; not used").
bool make_own_dir(const std::string& dir, bool reuse, std::string& err);

class PrivateDir {
 public:
  // Creates a new directory, mode 0700, under `root` named `prefix` + six
  // random characters (mkdtemp). On failure ok() is false and error() says
  // why.
  explicit PrivateDir(const std::string& prefix,
                      const std::string& root = temp_root());
  // Removes the directory and everything in it (links are removed, never
  // followed).
  ~PrivateDir();
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& error() const { return error_; }
  // The directory's path, relative when `root` is; empty when !ok().
  const std::string& path() const { return path_; }

  // Creates the file `name` (one path element) in the directory, which
  // must not exist yet (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600), and writes
  // `data` with every write checked. Returns true with `path` set to the
  // file's path; otherwise false with `err` set (a partly written file may
  // be left until the directory goes).
  bool write_file(const std::string& name, std::string_view data,
                  std::string& path, std::string& err) const;

 private:
  std::string path_;
  std::string error_;
};

}  // namespace torvane
