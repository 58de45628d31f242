#include "console/archive_commands.h"

#include <unistd.h>

#include <cstdio>

#include "archive/runner.h"
#include "console/missing_root.h"
#include "console/output.h"
#include "console/switches.h"
#include "engine/match/opts.h"
#include "engine/match/printable.h"
#include "engine/records.h"

namespace torvane {

namespace {

struct ArchiveCommandLine {
  std::string root, pattern, repl;
  Opts opts;
  bool apply = false;
  bool dravex = false;
};

// The shared toggles, and the three that only the archive commands have.
void parse_toggle(const std::string& a, ArchiveCommandLine& cl) {
  if (read_shared_switch(a, cl.opts, cl.apply)) return;
  if (a == "--no-recursive") cl.opts.recursive = false;
  else if (a == "--hidden") cl.opts.hidden = true;
  else if (a == "--dravex") cl.dravex = true;
}

void print_error(const std::string& message) {
  std::string line = printable_name(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Whether the helper's answer holds a record with this tag: END closes a
// complete scan, REPORT opens a complete apply.
bool has_record(const std::vector<std::string>& lines, const char* tag) {
  const std::string head = std::string(tag) + "\t";
  for (const std::string& line : lines)
    if (line.rfind(head, 0) == 0) return true;
  return false;
}

// A helper run that did not come to its end: its own ERR records said why,
// or, with none, it died before it could say anything.
int incomplete(const std::vector<std::string>& errors, const char* what) {
  if (errors.empty())
    std::fprintf(stderr, "archive helper failed (Python 3 required); %s\n",
                 what);
  return 2;
}

}  // namespace

int run_archive_command(const std::vector<std::string>& args) {
  const bool replace = args[0] == "archive-replace";
  const size_t needed = replace ? 4 : 3;
  if (args.size() < needed) {
    std::fprintf(stderr, "usage: %s ROOT PATTERN %s[--apply] [toggles]\n",
                 args[0].c_str(), replace ? "REPL " : "");
    return 2;
  }
  ArchiveCommandLine cl;
  cl.root = args[1];
  cl.pattern = args[2];
  if (replace) cl.repl = args[3];
  for (size_t i = needed; i < args.size(); ++i) parse_toggle(args[i], cl);
  warn_if_missing(cl.root);

  Output out(STDOUT_FILENO);
  std::vector<std::string> errors;
  std::string failure;
  const std::vector<std::string> answer = run_archive_helper(
      scan_args(cl.root, cl.pattern, cl.repl, cl.opts, replace, cl.dravex),
      failure);
  if (!failure.empty()) {
    print_error(failure);
    return 2;
  }
  const ScanResult scan = read_scan_answer(answer, errors);
  for (const std::string& e : errors) print_error(e);
  if (!has_record(answer, "END")) return incomplete(errors, "nothing searched");
  long long archives = 0;
  const std::string* archive = nullptr;
  for (const FileGroup& g : scan.groups) {
    // An archive's groups come one after the other.
    if (archive == nullptr || g.archive != *archive) ++archives;
    archive = &g.archive;
    for (const MatchItem& item : g.items) {
      const std::string where =
          printable_name(g.path) + ":" + std::to_string(item.line);
      if (replace) {
        out.append("--- " + where + "\n- " + item.text + "\n+ " +
                   item.new_text + "\n");
      } else {
        out.append(where + ": " + item.text + "\n");
      }
    }
  }
  out.flush();
  std::fprintf(stderr, "-- %d match(es) in %lld archive(s)\n", scan.total,
               archives);

  if (replace && cl.apply && scan.total > 0) {
    // Every member of every archive found, as a whole.
    const ArchiveApplyAnswer answer = read_apply_answer(
        run_archive_apply(accept_list(scan.groups, false, cl.root), failure));
    if (!failure.empty()) {
      print_error(failure);
      return 2;
    }
    if (answer.reported) {
      out.append("rebuilt " + std::to_string(answer.archives) +
                 " archive(s), " + std::to_string(answer.replacements) +
                 " replacement(s), backup " +
                 printable_name(answer.backup_dir) + "\n");
    }
    for (const std::string& path : answer.conflicts)
      out.append("CONFLICT (changed on disk, skipped): " +
                 printable_name(path) + "\n");
    for (const std::string& path : answer.verified)
      out.append("verified " + printable_name(path) + "\n");
    out.flush();
    for (const std::string& e : answer.errors) print_error(e);
    if (!answer.reported) {
      finish_stdout(out);
      return incomplete(answer.errors, "nothing rewritten");
    }
  }
  return finish_stdout(out);
}

}  // namespace torvane
