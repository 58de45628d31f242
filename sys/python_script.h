// An embedded Python 3 script run as a child process. The script's text is
// written to a fresh private directory (mode 0700) as a file created
// exclusively (mode 0600, no link followed) and kept open, the interpreter
// is started directly from an argument vector (never through a shell) as
//
//   python3 -I [OPTION...] /dev/fd/N [ARGUMENT...]
//
// reading the script from the open file it inherits as descriptor N, so
// that nobody who renames the directory away and puts another in its place
// gets their script run. The file and its directory are removed as soon as
// the file is open, so that nothing is left behind whatever ends this
// process. On Windows the Python launcher is given the script's path, py -3
// -I [OPTION...] SCRIPT ..., which the open file keeps from being renamed
// or replaced, and the file and its directory are removed when the object
// goes away.
// -I keeps the interpreter from importing anything next to the script, in
// the working directory, in the user's site directory or named by PYTHON*
// variables.
//
// The object may serve one run or many: a console program writes the
// script, runs it once and lets it go; a window writes it the first time it
// is needed, keeps the object for the life of the process and starts one
// child per action, and the script goes when the window's program ends.
// Every child must have ended (Child::wait) before the object goes away.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sys/private_dir.h"
#include "sys/python_script_os.h"
#include "sys/spawn.h"

namespace torvane {

// What a program says when there is no interpreter to start:
// "Python 3 is needed for archives (python3 was not found)", with "py -3"
// in place of "python3" on Windows.
extern const char kPythonMissing[];

class PythonScript {
 public:
  // Holds no script until create().
  PythonScript() = default;
  ~PythonScript();
  PythonScript(const PythonScript&) = delete;
  PythonScript& operator=(const PythonScript&) = delete;

  // Creates the private directory `dir_prefix` + six random characters
  // under `root` (refused as check_temp_root(root, variable) says) and
  // writes `text`, byte for byte, to the file `name` (one path element) in
  // it; an "XXXXXX" in `name` is replaced by the directory's six random
  // characters. On failure returns false with `err` saying why, e.g.
  // "cannot create a private directory under /tmp/gone: No such file or
  // directory", and nothing is left once the object goes away. Called
  // once.
  bool create(std::string_view text, const std::string& dir_prefix,
              const std::string& name, std::string& err,
              const std::string& root = temp_root(),
              const std::string& variable = kTempRootVariable);

  // The script file's path, where it was written (on POSIX gone by the
  // time create() returns); empty until create() succeeds.
  const std::string& path() const { return path_; }

  // Starts one run in `child`, which must not have been started: python3
  // looked up on PATH, "-I" (on Windows py, "-3", "-I"), `options` (such as
  // "-u" for unbuffered output), "/dev/fd/N" (on Windows the script's
  // path), then `args`, each passed unchanged as one
  // argument, with the output `output`. Returns false with `err` set when
  // no script was written, when there is no python3 (py) on PATH
  // (kPythonMissing) or when the child cannot be started.
  bool start(Child& child, ChildOutput output,
             const std::vector<std::string>& options,
             const std::vector<std::string>& args, std::string& err) const;

 private:
  PrivateDir dir_;
  std::string path_;
  HeldScript held_ = kNoScript;  // the script file, open until the end
};

}  // namespace torvane
