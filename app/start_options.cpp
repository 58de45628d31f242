/*
 * Turns the argument list into a start request in one forward pass, so a later switch overwrites
 * what an earlier one set. Number fields go through strtol-based helpers that leave a field alone
 * when no digits are found. The pass ends early at a switch that needs no window, and main then
 * acts on the request's action.
 */
#include "app/start_options.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace torvane {
namespace {

// Reads a decimal int at the start of `s` (spaces and a sign allowed, as
// strtol takes them), clamped to the range of int. Returns the position
// after it, or nullptr when no digit is there.
const char* read_int(const char* s, int& out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s) return nullptr;
  // Where long is wider than int, 3000000000 becomes INT_MAX here instead of wrapping in the cast.
  out = static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
  return end;
}

// Reads "<int><sep><int>" into a and b as far as the fields parse.
// `keep` tells whether a parsed value is taken.
template <typename Keep>
void read_pair(const std::string& text, char sep, int& a, int& b, Keep keep) {
  int v = 0;
  const char* p = read_int(text.c_str(), v);
  if (p == nullptr) return;
  // The first field is kept before the separator is checked: "800x600" sets both, "800" sets only
  // a, and "x600" has already returned with neither changed.
  keep(a, v);
  if (*p != sep) return;
  if (read_int(p + 1, v) != nullptr) keep(b, v);
}

void keep_size(int& field, int v) { field = window_side(v, field); }

void keep_any(int& field, int v) { field = v; }

struct Demo {
  const char* name;
  Tab tab;
};

// Names are compared whole, so "--demo" does not catch "--demo-files" and the order of the rows is
// free.
constexpr Demo kDemos[] = {
    {"--demo", Tab::kFind},
    {"--demo-replace", Tab::kFindReplace},
    {"--demo-files", Tab::kFiles},
    {"--demo-archive", Tab::kArchiveFind},
    {"--demo-archive-replace", Tab::kArchiveReplace},
};

}  // namespace

StartRequest parse_command_line(const std::vector<std::string>& args) {
  StartRequest r;
  StartOptions& o = r.options;
  const size_t n = args.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string a = args[i];
    auto has_next = [&] { return i + 1 < n; };
    if (a == "--version") r.action = StartAction::kVersion;
    else if (a == "--selftest") r.action = StartAction::kSelftest;
    else if (a == "--cli") r.action = StartAction::kCli;
    // Only words in switch position get here: in "--find --version" the second word is consumed as
    // the Find text. After --cli the remaining words stay unread, as run_cli_switch goes through
    // the arguments itself.
    if (r.action != StartAction::kWindow) return r;
    for (const Demo& d : kDemos) {
      if (a != d.name) continue;
      o.tab = d.tab;
      o.demo = true;
      // rfind from position 0 tests only the start of the word, so in "--demo --tab 3" the "--tab"
      // is left for the next round.
      if (has_next() && args[i + 1].rfind('-', 0) != 0) o.root = args[++i];
    }
    if (a == "--tab" && has_next()) {
      int v = 0;
      if (read_int(args[++i].c_str(), v) == nullptr) v = 0;
      o.tab = tab_numbered(v);
    }
    if (a == "--replace") o.tab = Tab::kFindReplace;
    if (a == "--size" && has_next())
      read_pair(args[++i], 'x', o.win_w, o.win_h, keep_size);
    if (a == "--pos" && has_next())
      read_pair(args[++i], ',', o.win_x, o.win_y, keep_any);
    if (a == "--find" && has_next()) o.find = args[++i];
    // a still holds the switch after its value is consumed, so that value is not taken for the
    // root. Of several plain words the last one wins.
    if (!a.empty() && a[0] != '-') o.root = a;
    if (a == "--repl" && has_next()) o.repl = args[++i];
    if (a == "--help" || a == "-h") {
      r.action = StartAction::kHelp;
      return r;
    }
  }
  return r;
}

// The version macro is joined to its neighbours as a string literal. The defaults quoted here are
// typed by hand and have to be changed together with those in StartOptions.
std::string usage_text() {
  return "Torvane " TORVANE_VERSION "\n"
         "  torvane [switches] [ROOT]\n"
         "    ROOT                   the file or directory in the Path field "
         "(default .)\n"
         "    --tab 1..5             start on tab 1 Find, 2 Find/Replace, "
         "3 Files, 4 Archive Find,\n"
         "                           5 Archive Replace\n"
         "    --replace              start on tab 2\n"
         "    --size WxH             window size (default 1280x800)\n"
         "    --pos X,Y              window position (default 40,40)\n"
         "    --find TEXT            the Find text\n"
         "    --repl TEXT            the Replace text\n"
         "    --demo [DIR]           a demonstration on tab 1 (in DIR)\n"
         "    --demo-replace [DIR]   the same on tab 2\n"
         "    --demo-files [DIR]     the same on tab 3\n"
         "    --demo-archive [DIR]   the same on tab 4\n"
         "    --demo-archive-replace [DIR]\n"
         "                           the same on tab 5\n"
         "  torvane --cli search|replace ROOT PATTERN [REPL] [switches]\n"
         "    as torvane-console search and replace, with their switches\n"
         "  torvane --selftest | --version | --help | -h\n"
         "See the manual page torvane(1) for the whole of it.\n";
}

}  // namespace torvane
