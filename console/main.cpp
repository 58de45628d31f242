// torvane-console: the engine without a window.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/archive_commands.h"
#include "console/cli.h"
#include "console/history_command.h"
#include "console/output.h"
#include "console/selftest.h"
#include "console/switches.h"
#include "console/undo_command.h"
#include "sys/program_args.h"
#include "sys/std_write.h"
#include "sys/threads.h"

namespace {

using Args = std::vector<std::string>;

// Goes through a checked Output, so that --help and --version return 1 instead of 0 when standard
// output cannot be written.
int print(std::string_view text) {
  torvane::Output out(STDOUT_FILENO);
  out.append(text);
  return torvane::finish_stdout(out);
}

// Which commands a switch is for, as --help says it.
std::string commands_of(unsigned commands) {
  // The order here is the order of the words in a heading, whatever the values of the bits.
  static const std::pair<unsigned, const char*> kWords[] = {
      {torvane::kSearchCommand, "search"},
      {torvane::kReplaceCommand, "replace"},
      {torvane::kArchiveSearchCommand, "archive-search"},
      {torvane::kArchiveReplaceCommand, "archive-replace"},
  };
  std::string words;
  for (const auto& [bit, word] : kWords) {
    if ((commands & bit) == 0) continue;
    // The joining word goes in only once something stands before it: the bits of search and
    // replace together give "search and replace", and a single bit gives its word alone.
    words += words.empty() ? "" : " and ";
    words += word;
  }
  return words;
}

// The two kinds of command read patterns and templates each their own way.
constexpr char kDialects[] =
    "Patterns and templates differ between the two kinds of command:\n"
    "  search, replace: PATTERN is an ECMAScript regular expression; in REPL\n"
    "      a backslash takes up to two digits and a group the pattern lacks\n"
    "      gives nothing: (a)(b)(c)(d)(e)(f)(g)(h)(i)(j) with [\\10] gives [j].\n"
    "  archive-search, archive-replace: PATTERN is a Python (re) regular\n"
    "      expression: (?i) and (?P<name>...) work, \\d takes any Unicode\n"
    "      digit and $ matches before a line's carriage return; in REPL a\n"
    "      backslash takes one digit (the pattern above with [\\10] gives\n"
    "      [a0]) and a group the pattern lacks fails the archive (\"no such\n"
    "      group\").\n";

// Puts together a fixed head, one line for each entry of the switch table, and the note on
// dialects. The switch list comes from console_switches(), so a switch added there shows up here
// without a change. The unused parameter gives the function the type that the command table needs.
int usage(const Args&) {
  std::string text =
      "Torvane console " TORVANE_VERSION " (no GUI/X11)\n"
      "  torvane-console search ROOT PATTERN [switches]\n"
      "  torvane-console replace ROOT PATTERN REPL [--apply] [switches]\n"
      "  torvane-console archive-search ROOT PATTERN [switches]\n"
      "  torvane-console archive-replace ROOT PATTERN REPL [--apply] [switches]\n"
      "      archives: zip/tar(.gz/.bz2/.xz)/gz/bz2/xz/morvy, rebuild+backup+verify\n"
      "  torvane-console undo [BACKUP_DIR]\n"
      "      puts back the files of a backup (the newest not undone), after\n"
      "      saving what they hold now\n"
      "  torvane-console history [--prune DAYS]\n"
      "      lists the applies of the suite, newest first; --prune removes\n"
      "      the backups in the state directory older than DAYS days\n"
      "  torvane-console --selftest | --version | --help | -h\n"
      "Switches go before or after the operands; \"--\" ends them. An empty REPL\n"
      "is given as ''. Short switches combine, with a value joined or apart.\n";
  // A switch whose mask equals this gets the short heading instead of one that names all four
  // commands.
  constexpr unsigned kAll = torvane::kSearchCommand | torvane::kReplaceCommand |
                            torvane::kArchiveSearchCommand |
                            torvane::kArchiveReplaceCommand;
  // The table keeps the switches of the same commands together.
  unsigned heading = 0;
  for (const torvane::ConsoleSwitch& s : torvane::console_switches()) {
    // A heading is printed whenever the mask differs from that of the switch before, so entries
    // with the same mask must stand next to each other in the table or their heading is repeated.
    // Starting from 0 gives the first switch its heading too, as long as it belongs to some
    // command.
    if (s.commands != heading) {
      heading = s.commands;
      text += heading == kAll ? std::string("Every command:\n")
                              : "For " + commands_of(heading) + ":\n";
    }
    std::string names = "  ";
    // A short name of 0 and a null value mean that the switch has none.
    if (s.short_name != 0) names += std::string("-") + s.short_name + ", ";
    names += std::string("--") + s.long_name;
    if (s.value != nullptr) names += std::string(" ") + s.value;
    // Pads the names to 28 columns so that the help texts line up, but leaves at least one blank
    // after a longer name: 12 characters grow to 28, and 30 grow to 31.
    names.resize(std::max<size_t>(names.size() + 1, 28), ' ');
    text += names + s.help + "\n";
  }
  text += kDialects;
  text += "See the manual page torvane-console(1) for the whole of it.\n";
  return print(text);
}

int version(const Args&) { return print("torvane-console " TORVANE_VERSION "\n"); }

// The first argument picks the command; each gets the arguments from the
// command word on.
struct Command {
  const char* word;
  // A plain function pointer, so a lambda in the table below can capture nothing.
  int (*run)(const Args& args);
};

// Searched from the top for an exact match. The search and replace entries need a lambda because
// run_cli() has further, defaulted parameters, which a function pointer cannot leave out; they
// share one function, which tells them apart by the command word in args[0]. The entries for
// version, help and selftest ignore any arguments after their word.
const Command kCommands[] = {
    {"--version", version},
    {"--help", usage},
    {"-h", usage},
    {"search", [](const Args& a) { return torvane::run_cli(a); }},
    {"replace", [](const Args& a) { return torvane::run_cli(a); }},
    {"archive-search", torvane::run_archive_command},
    {"archive-replace", torvane::run_archive_command},
    {"undo", torvane::run_undo_command},
    {"history", torvane::run_history_command},
    {"--selftest", [](const Args&) { return torvane::selftest(); }},
};

}  // namespace

int main(int argc, char** argv) {
  // Set before a command is picked, so that the handler is in place whichever one runs.
  torvane::set_thread_warning_handler(torvane::print_warning);
  const Args args = torvane::program_args(argc, argv);
  // Without arguments the help is shown, with status 0 if it could be written. This also keeps
  // args[0] below from reading an empty vector.
  if (args.empty()) return usage(args);
  for (const Command& c : kCommands) {
    // Compares the text and not the pointers, since args[0] is a std::string. The command's own
    // result becomes the exit status.
    if (args[0] == c.word) return c.run(args);
  }
  // Reached only when no word matched; the status is the one that usage errors of the history
  // command give as well.
  torvane::print_stderr("unknown command %s (try --help)\n", args[0].c_str());
  return 2;
}
