// core_script_os.h on POSIX: the executable is read from /proc/self/exe.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "crateseek/core_script.h"
#include "crateseek/core_script_os.h"

namespace torvane {

void set_program_dir_variable() {
  std::error_code ec;
  const std::filesystem::path exe =
      std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) {
    unsetenv(kCoreProgramDirVariable);
  } else {
    setenv(kCoreProgramDirVariable, exe.parent_path().c_str(), 1);
  }
}

}  // namespace torvane
