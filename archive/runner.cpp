#include "archive/runner.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>

#include "archive/protocol.h"
#include "sys/private_dir.h"
#include "sys/python_script.h"
#include "sys/spawn.h"

extern const char archive_helper_py[];
extern const std::size_t archive_helper_py_size;

namespace torvane {

namespace {

const char kHelperFailed[] = "ERR\tarchive helper failed (Python 3 required)";

std::string pid_text() { return std::to_string(static_cast<long>(getpid())); }

// Reads a whole field as a decimal integer; false for anything else.
template <typename T>
bool parse_number(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

int32_t atoi_like(const std::string& text) {
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// What one run of the helper gave.
struct RunOutcome {
  bool written = false;  // the script was written
  int status = -1;       // its exit status once it ran
  std::vector<std::string> lines;  // the lines to answer
};

// What run_helper does once its cancel flag is set.
enum class OnCancel {
  kKill,  // the helper is killed and what it printed before is the answer
  kStop,  // it is asked to stop (Child::terminate) and read to its end
};

// Writes the script and runs it with `args` to its end. With `done` (and
// `total`), PROGRESS lines go into the counters instead of the answer; with
// `cancel`, the helper is killed or asked to stop, as `on_cancel` says,
// once the flag is set.
// Returns false with `err` set when the helper did not run: when the script
// could not be written (`outcome.written` false) or the interpreter could
// not be started.
bool run_helper(const std::vector<std::string>& args, bool window_form,
                std::atomic<int32_t>* done, std::atomic<int32_t>* total,
                const std::atomic<bool>* cancel, OnCancel on_cancel,
                RunOutcome& outcome, std::string& err) {
  PythonScript script;
  if (!script.create(archive_helper_script(), "torvane-",
                     "torvane-archive-" + pid_text() + ".py", err)) {
    err = "cannot write the archive helper: " + err;
    return false;
  }
  outcome.written = true;
  Child child;
  // The helper never outlives the thread that runs it, which waits for it
  // to the end: a killed console or a closed window would leave it
  // rewriting or scanning on its own. The window's helper leads a group of
  // its own, so that a cancelled scan ends the scans it forked with it.
  child.die_with_parent();
  if (window_form) child.own_group();
  // -u: each PROGRESS line reaches the pipe as soon as it is written.
  if (!script.start(child,
                    window_form ? ChildOutput::kPipeWithStderr
                                : ChildOutput::kPipe,
                    {"-u"}, args, err))
    return false;
  std::string line;
  bool in_long_line = false;
  while (true) {
    if (!child.read_line(line, cancel)) {
      if (cancel == nullptr || !child.cancelled() ||
          on_cancel != OnCancel::kStop)
        break;
      // The helper stops where nothing is left half done; what it prints
      // until then is read.
      child.terminate();
      cancel = nullptr;
      continue;
    }
    // Only whole lines count. A record longer than one piece is dropped
    // whole: its first piece can look complete (a MATCH whose new text was
    // cut) and the rest is noise. So is an unfinished last line, left by a
    // helper that died while writing it.
    const bool unfinished = line.back() != '\n';
    if (unfinished || in_long_line) {
      in_long_line = unfinished;
      continue;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    if (done != nullptr && line.rfind("PROGRESS\t", 0) == 0) {
      std::vector<std::string> f = split_fields(line);
      if (f.size() == 3) {
        done->store(atoi_like(f[1]));
        total->store(atoi_like(f[2]));
        continue;
      }
    }
    outcome.lines.push_back(line);
  }
  // A cancelled scan: the helper and what it forked are not waited for to
  // the end.
  if (child.cancelled() && cancel != nullptr) child.stop_group(true);
  outcome.status = child.wait();
  return true;
}

// The messages joined by " | ", as the window shows them in one line.
std::string joined(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& m : messages) {
    if (!text.empty()) text += " | ";
    text += m;
  }
  return text;
}

}  // namespace

std::string_view archive_helper_script() {
  return std::string_view(archive_helper_py, archive_helper_py_size);
}

std::vector<std::string> run_archive_helper(
    const std::vector<std::string>& args, std::string& err,
    const std::atomic<bool>* stop) {
  RunOutcome outcome;
  if (!run_helper(args, false, nullptr, nullptr, stop, OnCancel::kStop,
                  outcome, err))
    return {};
  return outcome.lines;
}

namespace {

// The window form of run_archive_helper, the cancel doing `on_cancel`.
std::vector<std::string> run_window_form(const std::vector<std::string>& args,
                                         std::atomic<int32_t>& done,
                                         std::atomic<int32_t>& total,
                                         const std::atomic<bool>* cancel,
                                         OnCancel on_cancel) {
  RunOutcome outcome;
  std::string err;
  if (!run_helper(args, true, &done, &total, cancel, on_cancel, outcome,
                  err)) {
    if (outcome.written && err != kPythonMissing) return {kHelperFailed};
    return {"ERR\t" + escape_field(err)};
  }
  if (outcome.lines.empty() && outcome.status != 0) return {kHelperFailed};
  return outcome.lines;
}

}  // namespace

std::vector<std::string> run_archive_helper(
    const std::vector<std::string>& args, std::atomic<int32_t>& done,
    std::atomic<int32_t>& total, const std::atomic<bool>* cancel) {
  return run_window_form(args, done, total, cancel, OnCancel::kKill);
}

std::vector<std::string> scan_args(const std::string& root,
                                   const std::string& find,
                                   const std::string& repl, const Opts& opts,
                                   bool replace_mode, bool dravex) {
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  return {"gui-scan",
          root,
          find,
          repl,
          flag(replace_mode),
          flag(opts.find_regex),
          flag(opts.replace_regex),
          flag(opts.case_sensitive),
          flag(opts.whole_word),
          flag(opts.recursive),
          flag(opts.hidden),
          flag(dravex)};
}

ScanResult read_scan_answer(const std::vector<std::string>& lines,
                            std::vector<std::string>& errors) {
  ScanResult result;
  bool have_archive = false;
  FileGroup archive;  // fingerprint and format of the current archive
  FileGroup* group = nullptr;
  for (const std::string& line : lines) {
    std::vector<std::string> f = split_fields(line);
    const std::string& tag = f[0];
    if (tag == "ERR" && f.size() >= 2) {
      errors.push_back(unescape_field(f[1]));
    } else if (tag == "ARCHIVE" && f.size() >= 6) {
      group = nullptr;
      have_archive = parse_number(f[3], archive.mtime) &&
                     parse_number(f[4], archive.size);
      archive.archive = unescape_field(f[1]);
      archive.hash = f[2];
      archive.fmt = f[5];
    } else if (tag == "MEMBER" && f.size() >= 2) {
      group = nullptr;
      if (!have_archive) continue;
      FileGroup g = archive;
      g.member = unescape_field(f[1]);
      g.path = g.archive + "!" + g.member;
      result.groups.push_back(std::move(g));
      group = &result.groups.back();
    } else if (tag == "MATCH" && f.size() >= 5 && group != nullptr) {
      MatchItem item;
      item.line = atoi_like(f[1]);
      item.count = atoi_like(f[2]);
      item.text = unescape_field(f[3]);
      item.new_text = unescape_field(f[4]);
      result.total += item.count;
      group->items.push_back(std::move(item));
    } else if (tag == "END" && f.size() >= 2) {
      result.files_done = result.files_total = atoi_like(f[1]);
    }
  }
  // A member line without any match line leaves no group.
  std::erase_if(result.groups,
                [](const FileGroup& g) { return g.items.empty(); });
  return result;
}

ScanResult read_scan_answer(const std::vector<std::string>& lines) {
  std::vector<std::string> errors;
  ScanResult result = read_scan_answer(lines, errors);
  result.error = joined(errors);
  return result;
}

ScanResult scan_archives(const std::string& root, const std::string& find,
                         const std::string& repl, const Opts& opts,
                         bool replace_mode, bool dravex,
                         const std::atomic<bool>* cancel,
                         std::atomic<int32_t>* done,
                         std::atomic<int32_t>* total) {
  std::atomic<int32_t> own_done{0}, own_total{0};
  std::vector<std::string> lines = run_archive_helper(
      scan_args(root, find, repl, opts, replace_mode, dravex),
      done != nullptr ? *done : own_done,
      total != nullptr ? *total : own_total, cancel);
  ScanResult result = read_scan_answer(lines);
  result.cancelled = cancel != nullptr && cancel->load();
  return result;
}

std::string accept_list(const std::vector<FileGroup>& groups,
                        bool selected_only, const std::string& root,
                        const std::string& backup_parent) {
  std::map<std::string, std::vector<const FileGroup*>> by_archive;
  for (const FileGroup& g : groups)
    if (!g.archive.empty()) by_archive[g.archive].push_back(&g);
  std::string text = std::string("SELECTED_ONLY\t") +
                     (selected_only ? "1" : "0") + "\nROOT\t" +
                     escape_field(root) + "\n";
  if (!backup_parent.empty())
    text += "BACKUP_PARENT\t" + escape_field(backup_parent) + "\n";
  for (const auto& [path, members] : by_archive) {
    const FileGroup& first = *members.front();
    text += "ARCHIVE\t" + escape_field(path) + "\t" + first.hash + "\t" +
            std::to_string(first.mtime) + "\n";
    for (const FileGroup* g : members) {
      text += "MEMBER\t" + escape_field(g->member) + "\t" +
              (g->selected ? "1" : "0") + "\n";
      for (const MatchItem& item : g->items) {
        if (selected_only && !item.selected) continue;
        text += "LINE\t" + std::to_string(item.line) + "\t" +
                std::to_string(item.count) + "\t" +
                escape_field(item.new_text) + "\n";
      }
    }
  }
  return text;
}

namespace {

// Runs "gui-apply" on `accept` as run_archive_apply() does, in the console
// form when `err` is given, else in the window form, whose failures are
// ERR lines and whose progress goes to `done` and `total` when given.
std::vector<std::string> run_apply(const std::string& accept,
                                   std::string* err,
                                   const std::atomic<bool>* stop,
                                   std::atomic<int32_t>* done = nullptr,
                                   std::atomic<int32_t>* total = nullptr) {
  PrivateDir dir;
  std::string path, why;
  if (!dir.create("torvane-", why) ||
      !dir.write_file("torvane-spec-" + pid_text() + ".tsv", accept, path,
                      why)) {
    why = "cannot write the accept list: " + why;
    if (err == nullptr) return {"ERR\t" + escape_field(why)};
    *err = why;
    return {};
  }
  std::vector<std::string> args = {"gui-apply", path};
  if (err != nullptr) return run_archive_helper(args, *err, stop);
  // Before each archive it rebuilds, the helper says which it is.
  args.push_back("--progress");
  std::atomic<int32_t> own_done{0}, own_total{0};
  return run_window_form(args, done != nullptr ? *done : own_done,
                         total != nullptr ? *total : own_total, stop,
                         OnCancel::kStop);
}

}  // namespace

std::vector<std::string> run_archive_apply(const std::string& accept,
                                           std::string& err,
                                           const std::atomic<bool>* stop) {
  return run_apply(accept, &err, stop);
}

ArchiveApplyAnswer read_apply_answer(const std::vector<std::string>& lines) {
  ArchiveApplyAnswer answer;
  for (const std::string& line : lines) {
    std::vector<std::string> f = split_fields(line);
    const std::string& tag = f[0];
    if (tag == "REPORT" && f.size() >= 4) {
      answer.reported = true;
      answer.archives = atoi_like(f[1]);
      answer.replacements = atoi_like(f[2]);
      answer.backup_dir = unescape_field(f[3]);
    } else if (tag == "CONFLICT" && f.size() >= 2) {
      answer.conflicts.push_back(unescape_field(f[1]));
    } else if (tag == "VERIFIED" && f.size() >= 2) {
      answer.verified.push_back(unescape_field(f[1]));
    } else if (tag == "ERR" && f.size() >= 2) {
      answer.errors.push_back(unescape_field(f[1]));
    }
  }
  return answer;
}

ApplyReport apply_archive_groups(const std::vector<FileGroup>& groups,
                                 bool selected_only, const std::string& root,
                                 const std::string& backup_parent,
                                 const std::atomic<bool>* stop,
                                 std::atomic<int32_t>* done,
                                 std::atomic<int32_t>* total) {
  ArchiveApplyAnswer answer = read_apply_answer(run_apply(
      accept_list(groups, selected_only, root, backup_parent), nullptr, stop,
      done, total));
  ApplyReport report;
  report.files = answer.archives;
  report.replacements = answer.replacements;
  report.backup_dir = answer.backup_dir;
  report.written = answer.verified;
  report.conflicts = answer.conflicts;
  report.error = joined(answer.errors);
  return report;
}

}  // namespace torvane
