// Helpers for the engine's GoogleTest programs: a private temporary
// directory, a scoped change of the working directory or of an environment
// variable, whole-file I/O and a child process whose standard output is
// captured. Test code only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sys/file_time.h"
#include "sys/private_dir.h"
#include "sys/spawn.h"

namespace torvane::testing {

// A fresh 0700 directory under $TMPDIR (or /tmp), removed with everything in
// it when the object goes away.
class TempDir {
 public:
  TempDir() {
    std::string err;
    ok_ = dir_.create("torvane-test.", err);
    path_ = dir_.path();
  }

  bool ok() const { return ok_; }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const {
    return path_ / name;
  }

 private:
  PrivateDir dir_;
  bool ok_ = false;
  std::filesystem::path path_;
};

// Makes `dir` the working directory until the object goes away.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::filesystem::path& dir)
      : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedChdir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
  }
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::filesystem::path old_;
};

// A fresh private directory (see TempDir) holding an empty directory "src",
// which is the working directory until the object goes away.
class TempWorkDir {
 public:
  TempWorkDir() : cd_(dir_.path()) { std::filesystem::create_directory("src"); }
  bool ok() const { return dir_.ok(); }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  ScopedChdir cd_;
};

// Sets the environment variable `name` to `value` until the object goes
// away, then puts back its old value, or unsets it when it had none.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    set(name, value.c_str());
  }
  ~ScopedEnv() { set(name_, had_ ? old_.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Sets `name` to `value`, or unsets it for a null `value`.
  static void set(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value != nullptr ? value : "");  // "" unsets it there
#else
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
#endif
  }

  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The last-write time of `path` in nanoseconds, or 0 when it cannot be read.
inline int64_t mtime_of(const std::filesystem::path& path) {
  int64_t ns = 0;
  std::string err;
  file_mtime_ns(path, ns, err);
  return ns;
}

inline bool set_mtime(const std::filesystem::path& path, int64_t ns) {
  std::string err;
  return set_file_mtime_ns(path, ns, err);
}

inline void write_bytes(const std::filesystem::path& path,
                        const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs argv[0] (looked up on PATH) directly, without a shell. Returns its
// exit status (-1 when it could not be started) and stores its standard
// output in `out` (when given).
inline int run_program(const std::vector<std::string>& args,
                       std::string* out) {
  if (args.empty()) return -1;
  std::vector<std::string> argv = args;
  std::string err, line;
  if (!find_program(args[0], argv[0], err)) return -1;
  Child child;
  if (!child.start(argv, ChildOutput::kPipe, err)) return -1;
  while (child.read_line(line)) {
    if (out != nullptr) *out += line;
  }
  return child.wait();
}

// Sets the immutable flag on `path` (refused writes even for root) until
// the object goes away. ok() is false where the flag cannot be set.
class ImmutableFlag {
 public:
  explicit ImmutableFlag(const std::filesystem::path& path) : path_(path) {
    ok_ = run_program({"chattr", "+i", path_.string()}, nullptr) == 0;
  }
  ~ImmutableFlag() {
    if (ok_) run_program({"chattr", "-i", path_.string()}, nullptr);
  }
  ImmutableFlag(const ImmutableFlag&) = delete;
  ImmutableFlag& operator=(const ImmutableFlag&) = delete;
  bool ok() const { return ok_; }

 private:
  std::filesystem::path path_;
  bool ok_ = false;
};

// Mounts a tmpfs of `size` (a mount size option such as "64k") on the
// existing directory `dir` until the object goes away. ok() is false
// without the right to mount.
class TmpfsMount {
 public:
  TmpfsMount(const std::filesystem::path& dir, const std::string& size)
      : dir_(dir) {
    ok_ = run_program({"mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs",
                       dir_.string()},
                      nullptr) == 0;
  }
  ~TmpfsMount() {
    if (ok_) run_program({"umount", "-l", dir_.string()}, nullptr);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  bool ok() const { return ok_; }

 private:
  std::filesystem::path dir_;
  bool ok_ = false;
};

}  // namespace torvane::testing
