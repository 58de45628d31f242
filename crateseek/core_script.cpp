/*
 * Hands the script text built into the program to PythonScript, which writes it under the
 * temporary root.
 */
#include "crateseek/core_script.h"

#include <cstdlib>

#include "crateseek/core_script_os.h"

extern const char crateseek_core_py[];
extern const std::size_t crateseek_core_py_size;

namespace torvane {

std::string_view core_script_text() {
  // The explicit size means that the text needs no terminating zero.
  return std::string_view(crateseek_core_py, crateseek_core_py_size);
}

std::string core_temp_root() {
  const char* temp = std::getenv("TEMP");
  return temp != nullptr && *temp != '\0' ? temp : temp_root();
}

bool write_core_script(PythonScript& script, std::string& err) {
  // Happens before the write, so the variable changes even when create() fails.
  set_program_dir_variable();
  return script.create(core_script_text(), "vantor-crateseek-",
                       "vantor-crateseek-core-XXXXXX.py", err,
                       core_temp_root(), "TEMP");
}

}  // namespace torvane
