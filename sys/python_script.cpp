/*
 * Puts a script's text in a private directory, holds the file open and starts the interpreter on
 * it. create() has to succeed before start(), which takes a non-empty path_ as the sign that it
 * did. start() changes no member, so one written script can serve several children.
 */
#include "sys/python_script.h"

#include "sys/python_script_os.h"

namespace torvane {

namespace {

constexpr char kPlaceholder[] = "XXXXXX";
constexpr std::size_t kPlaceholderSize = sizeof kPlaceholder - 1;

}  // namespace

bool PythonScript::create(std::string_view text, const std::string& dir_prefix,
                          const std::string& name, std::string& err,
                          const std::string& root,
                          const std::string& variable) {
  if (!dir_.create(dir_prefix, err, root, variable)) return false;
  std::string file_name = name;
  // Just the first placeholder is replaced: with a directory ending in "ab12Cd", "core-XXXXXX.py"
  // becomes "core-ab12Cd.py".
  std::size_t at = file_name.find(kPlaceholder);
  if (at != std::string::npos) {
    // mkdtemp made the directory's last six characters unique.
    file_name.replace(at, kPlaceholderSize,
                      dir_.path().substr(dir_.path().size() - kPlaceholderSize));
  }
  std::string file;
  if (!dir_.file_path(file_name, file, err) ||
      !hold_script(file, text, held_, err))
    return false;
  // Set only now, so that after any failure above path_ is still empty and start() refuses.
  path_ = file;
  if (!kScriptReadByPath) dir_.remove();
  return true;
}

// The file is closed before its directory is removed.
PythonScript::~PythonScript() { let_go_script(held_); }

bool PythonScript::start(Child& child, ChildOutput output,
                         const std::vector<std::string>& options,
                         const std::vector<std::string>& args,
                         std::string& err) const {
  if (path_.empty()) {
    err = "no script was written";
    return false;
  }
  std::vector<std::string> argv(1);
  if (!find_program(kInterpreter, argv[0], err)) {
    // Replaces find_program's own reason with the message meant for the user.
    err = kPythonMissing;
    return false;
  }
  argv.insert(argv.end(), kInterpreterOptions.begin(),
              kInterpreterOptions.end());
  argv.insert(argv.end(), options.begin(), options.end());
  int pass_fd = -1;
  // The order matters: what stands before the script goes to the interpreter, what follows goes to
  // the script. This call also sets pass_fd, which child.start needs below.
  argv.push_back(script_argument(path_, held_, pass_fd));
  argv.insert(argv.end(), args.begin(), args.end());
  return child.start(argv, output, err, pass_fd);
}

}  // namespace torvane
