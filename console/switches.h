// The command lines of the console's commands, read as grep reads its own:
// switches before or after the operands, "--" ending the switches, short
// switches combined ("-iw", "-C3"), long ones with their value after "=" or
// as the next argument, and every unknown switch an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/match/opts.h"

namespace torvane {

// The commands, as bits, so that a switch can name the ones it is for.
enum ConsoleCommand : unsigned {
  kSearchCommand = 1,
  kReplaceCommand = 2,
  kArchiveSearchCommand = 4,
  kArchiveReplaceCommand = 8,
};

// The command word's bit; 0 for a word that names none.
unsigned console_command(std::string_view word);

enum class ColorWhen { kAuto, kAlways, kNever };

// Everything a command line asks for. The defaults are those of a command
// line without switches.
struct ConsoleArgs {
  std::vector<std::string> operands;  // ROOT, PATTERN, REPL, as given
  Opts opts;
  bool apply = false;
  std::string backup_dir;  // where --apply makes its backup; "": here
  bool dravex = false;
  ColorWhen color = ColorWhen::kAuto;
  bool json = false;
  bool files_with_matches = false;  // -l
  bool count = false;               // -c
  int before = 0;                   // -B: context lines before a match
  int after = 0;                    // -A: context lines after a match
  int threads = 0;                  // 0: TORVANE_THREADS or the hardware's
  int64_t max_count = -1;           // matching lines per file; -1: all
  std::vector<std::string> globs;   // in the order given
  bool gitignore = false;
};

// One switch of the table below. Either name may be missing (null, 0).
// `value` names the switch's value in the help ("N", "WHEN"); null for a
// switch that takes none. `set` stores the value (empty for a flag); for a
// value it does not take it returns false with `err` saying why.
struct ConsoleSwitch {
  const char* long_name;  // without its "--"
  char short_name;
  const char* value;
  unsigned commands;      // the ConsoleCommand bits that take it
  const char* help;       // one line for --help
  bool (*set)(ConsoleArgs& args, std::string_view value, std::string& err);
};

// Every switch of every command, in the order --help lists them.
const std::vector<ConsoleSwitch>& console_switches();

// Reads the arguments after the command word of `command`. Returns false
// with `err` set (a text without a line feed) for an unknown switch, a
// switch the command does not take, a missing or bad value, or switches
// that cannot go together. The operands are not counted here.
bool parse_console_args(unsigned command, const std::vector<std::string>& args,
                        size_t first, ConsoleArgs& out, std::string& err);

}  // namespace torvane
