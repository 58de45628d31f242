#include "console/archive_commands.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "archive/runner.h"
#include "console/colors.h"
#include "console/json.h"
#include "console/missing_root.h"
#include "console/output.h"
#include "console/replace_printer.h"
#include "console/search_printer.h"
#include "console/stop_signals.h"
#include "console/switches.h"
#include "engine/edit/backup_root.h"
#include "engine/edit/history.h"
#include "engine/match/compile.h"
#include "engine/match/opts.h"
#include "engine/match/printable.h"
#include "engine/records.h"
#include "sys/std_write.h"

namespace torvane {

namespace {

void print_error(const std::string& message) {
  std::string err;
  write_std(2, printable_name(message) + "\n", err);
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
    print_stderr("archive helper failed (Python 3 required); %s\n",
                 what);
  return 2;
}

// The apply's answer as JSON objects: "report", then a "conflict" or
// "verified" object per archive.
void print_apply_json(Output& out, const ArchiveApplyAnswer& answer) {
  std::string line;
  if (answer.reported) {
    line = "{\"type\":\"report\",\"archives\":" + std::to_string(answer.archives) +
           ",\"replacements\":" + std::to_string(answer.replacements) + ",";
    append_json_text(line, "backup", answer.backup_dir);
    out.append(line + "}\n");
  }
  for (const auto* list : {&answer.conflicts, &answer.verified}) {
    for (const std::string& path : *list) {
      line = list == &answer.conflicts ? "{\"type\":\"conflict\","
                                       : "{\"type\":\"verified\",";
      append_json_text(line, "path", path);
      out.append(line + "}\n");
    }
  }
}

// Makes the helper's backup one that undo can put back (the tree it lies
// in beside its manifest) and records the apply in the history; a failure
// is a warning, since the archives are rewritten already.
void record_archive_apply(const ArchiveApplyAnswer& answer,
                          const std::string& root) {
  std::string why;
  if (!record_backup_root(answer.backup_dir, root, why)) {
    print_warning("undo cannot put this backup back: " + why);
  } else if (!record_apply({0, "torvane-console", answer.archives,
                            answer.replacements, root, answer.backup_dir,
                            false},
                           why)) {
    print_warning("not recorded in the history: " + why);
  }
}

}  // namespace

int run_archive_command(const std::vector<std::string>& args) {
  const bool replace = args[0] == "archive-replace";
  const size_t needed = replace ? 3 : 2;
  ConsoleArgs cl;
  std::string err;
  if (!parse_console_args(console_command(args[0]), args, 1, cl, err)) {
    print_stderr("%s\n", err.c_str());
    return 2;
  }
  // archive-search takes, as it always did, one more operand without using
  // it.
  if (cl.operands.size() < needed) {
    print_stderr("usage: %s ROOT PATTERN %s[--apply] [toggles]\n",
                 args[0].c_str(), replace ? "REPL " : "");
    return 2;
  }
  if (cl.operands.size() > 3) {
    print_stderr("unexpected argument %s (try --help)\n",
                 cl.operands[3].c_str());
    return 2;
  }
  const std::string& root = cl.operands[0];
  const std::string& pattern = cl.operands[1];
  const std::string repl = replace ? cl.operands[2] : std::string();
  warn_if_missing(root);

  Output out(STDOUT_FILENO);
  std::vector<std::string> errors;
  std::string failure;
  const StopSignals stop;
  const std::vector<std::string> answer = run_archive_helper(
      scan_args(root, pattern, repl, cl.opts, replace, cl.dravex),
      failure, stop.flag());
  if (stop.asked()) return stop.status();
  if (!failure.empty()) {
    print_error(failure);
    return 2;
  }
  const ScanResult scan = read_scan_answer(answer, errors);
  for (const std::string& e : errors) print_error(e);
  if (!has_record(answer, "END")) return incomplete(errors, "nothing searched");
  const bool color = !cl.json && use_color(cl.color);
  // The helper finds the lines; the matches in them, for colour and JSON,
  // are found again here.
  std::optional<Regex> re;
  if (color || cl.json) {
    std::string bad;
    compile_find_or_error(pattern, cl.opts, re, bad);
  }
  PrintStyle style;
  style.color = color;
  style.json = cl.json;
  style.files_with_matches = cl.files_with_matches;
  style.count = cl.count;
  SearchPrinter found(out, style);
  ReplacePrinter changes(out, color, cl.json);
  long long archives = 0;
  long long members = 0;
  const std::string* archive = nullptr;
  for (const FileGroup& g : scan.groups) {
    // An archive's groups come one after the other.
    if (archive == nullptr || g.archive != *archive) ++archives;
    archive = &g.archive;
    if (g.items.empty()) continue;
    ++members;
    // JSON gives names as they are; text, with control characters escaped.
    const std::string shown = printable_name(g.path);
    const std::string& path = cl.json ? g.path : shown;
    FileLines lines(style, path);
    for (const MatchItem& item : g.items) {
      if (replace) {
        changes.change(g.path, shown, item.line, item.text, item.new_text);
      } else {
        lines.match(item.line, item.text,
                    re ? match_spans(item.text, *re) : std::vector<Span>());
      }
    }
    if (!replace) {
      found.lines(lines.text());
      found.file_done(path, static_cast<int64_t>(g.items.size()));
    }
  }
  if (replace) changes.summary(scan.total, members);
  else found.summary(scan.total, members);
  // The listing goes out before the summary; a failed write is reported by
  // finish_stdout() at the end.
  std::string out_err;
  out.flush(out_err);
  print_stderr("-- %d match(es) in %lld archive(s)\n", scan.total,
               archives);

  if (replace && cl.apply && scan.total > 0) {
    // Every member of every archive found, as a whole.
    const ArchiveApplyAnswer answer = read_apply_answer(
        run_archive_apply(accept_list(scan.groups, false, root, cl.backup_dir), failure,
                          stop.flag()));
    if (!failure.empty()) {
      print_error(failure);
      return 2;
    }
    if (cl.json) {
      print_apply_json(out, answer);
    } else {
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
    }
    out.flush(out_err);
    for (const std::string& e : answer.errors) print_error(e);
    if (stop.asked()) {
      finish_stdout(out);
      return stop.status();
    }
    if (!answer.reported) {
      finish_stdout(out);
      return incomplete(answer.errors, "nothing rewritten");
    }
    if (answer.archives > 0 && !answer.backup_dir.empty())
      record_archive_apply(answer, root);
  }
  const int status = finish_stdout(out);
  return stop.asked() ? stop.status() : status;
}

}  // namespace torvane
