/*
 * Appends in one fixed sequence: the command word, the options, "--", then the operands. The
 * result depends on nothing but the command and the fields, so the same window state gives the
 * same vector.
 */
#include "crateseek/core_args.h"

namespace torvane {

std::vector<std::string> build_core_args(const std::string& command,
                                         const CoreFields& f) {
  const bool list = command == "list";
  const bool construct = !f.construct.empty() && f.construct != "(none)";
  std::vector<std::string> args = {command};
  if (!list) {
    if (construct) {
      args.push_back("--construct");
      args.push_back(f.construct);
    }
    if (f.regex) args.push_back("-e");
    if (f.ignore_case) args.push_back("-i");
    if (f.binary) args.push_back("--binary");
  }
  if (!f.nested) args.push_back("--no-nested");
  if (command == "extract") {
    args.push_back("--extract");
    args.push_back(f.extract_dir);
  }
  // The output as it comes, with its progress and match records.
  args.push_back("--progress");
  args.push_back("--");
  // The empty string keeps the pattern's place, so the archive is still the second operand.
  if (!list) args.push_back(construct ? std::string() : f.find);
  args.push_back(f.archive);
  return args;
}

}  // namespace torvane
