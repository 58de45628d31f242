/*
 * Reads a command line into ConsoleArgs by means of one table, whose rows give a switch's names,
 * its commands and the function that stores its value. parse_console_args() walks the arguments
 * and looks up the row; take() checks the command, finds the value and calls the row's setter. A
 * setter describes a bad value in `err`, and take() puts the switch's name in front. Values are
 * stored as they are read, so after a failure `out` may be partly filled. Combinations are judged
 * only after the last argument, which makes the order of switches irrelevant to them.
 */
#include "console/switches.h"

#include <charconv>
#include <limits>

#include "sys/threads.h"

namespace torvane {

namespace {

// A row's mask is tested against the bit of the running command: kArchive is 4 | 8 = 12, so the
// search command, 1, shares no bit with it and the switch is refused.
constexpr unsigned kText = kSearchCommand | kReplaceCommand;
constexpr unsigned kArchive = kArchiveSearchCommand | kArchiveReplaceCommand;
constexpr unsigned kAll = kText | kArchive;
constexpr unsigned kListing = kSearchCommand | kArchiveSearchCommand;

// Reads a whole decimal number from `low` to `high`.
template <typename Int>
bool read_number(std::string_view text, Int low, Int high, Int& out,
                 std::string& err) {
  // The number must fill the whole text: "3x" stops before the end, and from_chars accepts neither
  // a leading space nor "+". A number too large for Int comes back in `ec`. `out` is written only
  // on success, so a refused value leaves the default standing.
  Int n = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() ||
      n < low || n > high) {
    err = "'" + std::string(text) + "' is not a whole number from " +
          std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  out = n;
  return true;
}

bool read_context(std::string_view v, int& out, std::string& err) {
  return read_number(v, 0, std::numeric_limits<int>::max(), out, err);
}

// Field and value are template arguments so that each pair becomes a plain function the table can
// point to. Opposite switches write the same field, so the last one given wins.
template <bool Opts::*Field, bool Value>
bool set_opt(ConsoleArgs& a, std::string_view, std::string&) {
  a.opts.*Field = Value;
  return true;
}

template <bool ConsoleArgs::*Field>
bool set_flag(ConsoleArgs& a, std::string_view, std::string&) {
  a.*Field = true;
  return true;
}

bool set_color(ConsoleArgs& a, std::string_view v, std::string& err) {
  if (v == "auto") a.color = ColorWhen::kAuto;
  else if (v == "always") a.color = ColorWhen::kAlways;
  else if (v == "never") a.color = ColorWhen::kNever;
  else {
    err = "unknown word '" + std::string(v) + "' (auto, always or never)";
    return false;
  }
  return true;
}

bool set_context(ConsoleArgs& a, std::string_view v, std::string& err) {
  int n = 0;
  if (!read_context(v, n, err)) return false;
  // Sets both sides, so a later -A or -B changes just its own: "-C3 -A1" ends with 3 before and 1
  // after, while "-A1 -C3" ends with 3 and 3.
  a.before = a.after = n;
  return true;
}

bool set_before(ConsoleArgs& a, std::string_view v, std::string& err) {
  return read_context(v, a.before, err);
}

bool set_after(ConsoleArgs& a, std::string_view v, std::string& err) {
  return read_context(v, a.after, err);
}

bool set_threads(ConsoleArgs& a, std::string_view v, std::string& err) {
  // Starts at 1 because 0 in ConsoleArgs::threads means that no number was given.
  return read_number(v, 1, kMaxThreads, a.threads, err);
}

bool set_max_count(ConsoleArgs& a, std::string_view v, std::string& err) {
  // Int is named because the literal 0 and the int64_t limit would deduce different types. Zero is
  // accepted, but the default -1, which means no limit, cannot be typed.
  return read_number<int64_t>(v, 0, std::numeric_limits<int64_t>::max(),
                              a.max_count, err);
}

bool set_glob(ConsoleArgs& a, std::string_view v, std::string&) {
  // Repeated globs add up in their order. Their syntax is not checked here but when
  // set_walk_filter() builds the filter.
  a.globs.emplace_back(v);
  return true;
}

bool set_apply(ConsoleArgs& a, std::string_view, std::string&) {
  a.apply = true;
  return true;
}

bool set_backup_dir(ConsoleArgs& a, std::string_view v, std::string& err) {
  // An empty string stands for "not given" in ConsoleArgs, so accepting one would hide the switch
  // from the --apply test at the end of parsing.
  if (v.empty()) {
    err = "the directory is empty";
    return false;
  }
  a.backup_dir = v;
  return true;
}

bool set_no_recursive(ConsoleArgs& a, std::string_view, std::string&) {
  a.opts.recursive = false;
  return true;
}

// The order is that of the help. Lookup runs through all rows and keeps the last match, so a long
// or short name must not occur twice.
const std::vector<ConsoleSwitch> kSwitches = {
    {"find-regex", 0, nullptr, kAll, "PATTERN is a regular expression (the default)",
     set_opt<&Opts::find_regex, true>},
    {"no-find-regex", 0, nullptr, kAll, "PATTERN is literal text",
     set_opt<&Opts::find_regex, false>},
    {"replace-regex", 0, nullptr, kAll,
     "REPL expands \\1..\\9, \\n, \\t and \\\\ (the default)",
     set_opt<&Opts::replace_regex, true>},
    {"no-replace-regex", 0, nullptr, kAll, "REPL is literal text",
     set_opt<&Opts::replace_regex, false>},
    {"ignore-case", 'i', nullptr, kAll, "match without regard to case",
     set_opt<&Opts::case_sensitive, false>},
    {"word-regexp", 'w', nullptr, kAll, "match whole words only",
     set_opt<&Opts::whole_word, true>},
    {"apply", 0, nullptr, kAll, "write the replacements (replace commands)",
     set_apply},
    {"backup-dir", 0, "DIR", kReplaceCommand | kArchiveReplaceCommand,
     "with --apply, make the backup in DIR, not here", set_backup_dir},
    {"color", 0, "WHEN", kAll, "colour: auto (default), always, never; or --colour",
     set_color},
    {"json", 0, nullptr, kAll, "one JSON object a line", set_flag<&ConsoleArgs::json>},
    {"files-with-matches", 'l', nullptr, kListing,
     "print each file with a match once", set_flag<&ConsoleArgs::files_with_matches>},
    {"count", 'c', nullptr, kListing,
     "print PATH:N, the matching lines of each file", set_flag<&ConsoleArgs::count>},
    {"after-context", 'A', "N", kSearchCommand, "print N lines after each match",
     set_after},
    {"before-context", 'B', "N", kSearchCommand, "print N lines before each match",
     set_before},
    {"context", 'C', "N", kSearchCommand, "print N lines before and after each match",
     set_context},
    {"max-count", 'm', "N", kSearchCommand,
     "stop reading a file after N matching lines", set_max_count},
    {"glob", 'g', "GLOB", kText,
     "only files GLOB matches; !GLOB: not those", set_glob},
    {"gitignore", 0, nullptr, kText,
     "leave out what the ignore files ignore",
     set_flag<&ConsoleArgs::gitignore>},
    {"threads", 0, "N", kText, "search with N threads (over TORVANE_THREADS)",
     set_threads},
    {"no-recursive", 0, nullptr, kArchive, "only ROOT's own directory",
     set_no_recursive},
    {"hidden", 0, nullptr, kArchive, "include names beginning with \".\"",
     set_opt<&Opts::hidden, true>},
    {"dravex", 0, nullptr, kArchive, "read archives through dravex (DRAVEX_BIN)",
     set_flag<&ConsoleArgs::dravex>},
};

// How a switch is named in messages: as it was typed.
std::string shown(const ConsoleSwitch& s, bool as_long) {
  return as_long ? std::string("--") + s.long_name : std::string("-") + s.short_name;
}

// Applies `s`, whose value (when it takes one) is `inline_value` or else
// the argument after `i`, which it then consumes.
bool take(const ConsoleSwitch& s, bool as_long, unsigned command,
          const std::vector<std::string>& args, size_t& i,
          const std::string_view* inline_value, ConsoleArgs& out,
          std::string& err) {
  if ((s.commands & command) == 0) {
    err = "switch " + shown(s, as_long) + " does not apply to this command";
    return false;
  }
  if (s.value == nullptr) {
    // A null pointer means there was no "=", an empty value that nothing followed it. So "--json="
    // is refused while "--json" is accepted.
    if (inline_value != nullptr) {
      err = "switch " + shown(s, as_long) + " takes no value";
      return false;
    }
    return s.set(out, {}, err);
  }
  std::string_view value;
  if (inline_value != nullptr) {
    value = *inline_value;
  } else if (i + 1 < args.size()) {
    // `i` belongs to the caller's loop, which thereby skips the value. The argument is taken
    // whatever it looks like: "--glob --json" makes "--json" the glob.
    value = args[++i];
  } else {
    err = "switch " + shown(s, as_long) + " needs a value (" + s.value + ")";
    return false;
  }
  if (s.set(out, value, err)) return true;
  // For example, "--color=red" gives "--color: unknown word 'red' (auto, always or never)".
  err = shown(s, as_long) + ": " + err;
  return false;
}

// Sets `err` for the unknown switch `arg`; returns false.
bool unknown(std::string_view arg, std::string& err) {
  err = "unknown switch " + std::string(arg) + " (try --help)";
  return false;
}

}  // namespace

unsigned console_command(std::string_view word) {
  if (word == "search") return kSearchCommand;
  if (word == "replace") return kReplaceCommand;
  if (word == "archive-search") return kArchiveSearchCommand;
  if (word == "archive-replace") return kArchiveReplaceCommand;
  return 0;
}

const std::vector<ConsoleSwitch>& console_switches() { return kSwitches; }

bool parse_console_args(unsigned command, const std::vector<std::string>& args,
                        size_t first, ConsoleArgs& out, std::string& err) {
  bool switches = true;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An empty argument and a lone "-" are too short to be switches and count as operands, as does
    // everything after "--".
    if (!switches || a.size() < 2 || a[0] != '-') {
      out.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      switches = false;
      continue;
    }
    if (a[1] == '-') {
      const std::string_view body = std::string_view(a).substr(2);
      const size_t eq = body.find('=');
      // For "--context=3" the name is "context" and the value "3". Without "=", `eq` is npos and
      // the name is the whole body. Only the first "=" splits, so "--glob=a=b" has the value
      // "a=b".
      std::string_view name = body.substr(0, eq);
      // The other spelling is mapped here, not given a row, so console_switches() lists the switch
      // once.
      if (name == "colour") name = "color";
      const std::string_view value =
          eq == std::string_view::npos ? std::string_view() : body.substr(eq + 1);
      const ConsoleSwitch* found = nullptr;
      for (const ConsoleSwitch& s : kSwitches) {
        if (s.long_name != nullptr && name == s.long_name) found = &s;
      }
      if (found == nullptr)
        return unknown("--" + std::string(body.substr(0, eq)), err);
      if (!take(*found, true, command, args, i,
                eq == std::string_view::npos ? nullptr : &value, out, err))
        return false;
      continue;
    }
    // A cluster of short switches; one that takes a value takes the rest
    // of the cluster, or else the next argument.
    for (size_t k = 1; k < a.size(); ++k) {
      const ConsoleSwitch* found = nullptr;
      for (const ConsoleSwitch& s : kSwitches) {
        if (s.short_name != 0 && a[k] == s.short_name) found = &s;
      }
      if (found == nullptr) return unknown(std::string("-") + a[k], err);
      // In "-iC3" the C takes "3" and the cluster ends; in "-iC 3" it is last and take() fetches
      // the next argument. An "=" is not split off here, so "-C=3" offers "=3", which is no
      // number.
      if (found->value != nullptr && k + 1 < a.size()) {
        const std::string_view rest = std::string_view(a).substr(k + 1);
        if (!take(*found, false, command, args, i, &rest, out, err))
          return false;
        break;
      }
      if (!take(*found, false, command, args, i, nullptr, out, err))
        return false;
    }
  }
  // One message at most is reported, the first that applies.
  const char* conflict = nullptr;
  if (out.json && (out.files_with_matches || out.count))
    conflict = "--json cannot be combined with -l or -c";
  else if (!out.backup_dir.empty() && !out.apply)
    conflict = "--backup-dir needs --apply";
  else if (out.files_with_matches && out.count)
    conflict = "-l and -c cannot be combined";
  if (conflict == nullptr) return true;
  err = conflict;
  return false;
}

}  // namespace torvane
