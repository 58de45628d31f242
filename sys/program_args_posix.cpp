/*
 * Copies the arguments after the program's name unchanged, giving an empty list when argc is 0.
 */
#include "sys/program_args.h"

namespace torvane {

std::vector<std::string> program_args(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace torvane
