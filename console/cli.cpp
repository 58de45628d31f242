#include "console/cli.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "console/apply_plans.h"
#include "console/missing_root.h"
#include "console/output.h"
#include "console/switches.h"
#include "engine/match/compile.h"
#include "engine/walk/files.h"
#include "engine/match/opts.h"
#include "engine/match/printable.h"
#include "engine/walk/ordered_files.h"
#include "engine/edit/replace.h"
#include "engine/match/searcher.h"
#include "sys/path_text.h"
#include "sys/threads.h"

namespace torvane {

namespace {

// The search stops reading once it has this many hits.
constexpr int kMaxHits = 5000;

struct CommandLine {
  std::string root;
  std::string pattern;
  std::string repl;
  Opts opts;
  bool apply = false;
};

CommandLine parse(const std::vector<std::string>& args) {
  CommandLine cl;
  cl.root = args[1];
  cl.pattern = args[2];
  for (size_t i = 3; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The first argument that is not a toggle is the replacement.
    if (!read_shared_switch(a, cl.opts, cl.apply) && cl.repl.empty())
      cl.repl = a;
  }
  return cl;
}

// One search result: a line that holds at least one match.
struct Hit {
  std::string_view path;  // as produced by the walk
  int32_t line = 0;       // 1-based
  std::string_view text;  // without its line feed; a carriage return stays
};

void print_hit(Output& out, const Hit& hit) {
  out.append(hit.path);
  out.append(":");
  out.append_number(hit.line);
  out.append(": ");
  out.append(hit.text);
  out.append("\n");
}

// What searching one file found, in line order: its matching lines and the
// lines on which the matcher gave up. It stops at the hit that would be the
// search's last, counted from `hits_before`, the hits found before the file
// (or fewer).
struct FileHits {
  struct Line {
    int32_t number = 0;
    bool limit = false;  // the matcher gave up on it: a warning, not a hit
    std::string text;
  };
  std::string path;
  std::vector<Line> lines;
  bool unreadable = false;  // a regular file that could not be read

  size_t bytes() const {
    size_t n = path.size();
    for (const Line& l : lines) n += sizeof l + l.text.size();
    return n;
  }
};

// Whether `path` names a regular file that cannot be opened for reading (a
// file refused for its size or content can be).
bool cannot_read(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(text_path(path), ec)) return false;
  return !std::ifstream(text_path(path), std::ios::binary).is_open();
}

// Whether `root` is a directory that cannot be listed.
bool cannot_list(const std::string& root) {
  std::error_code ec;
  if (!std::filesystem::is_directory(text_path(root), ec)) return false;
  std::filesystem::directory_iterator it(text_path(root), ec);
  return ec == std::errc::permission_denied;
}

FileHits search_file(const std::string& path, const Regex& re,
                     size_t hits_before, FileBuffer& buffer) {
  FileHits found;
  found.path = path;
  const std::optional<std::string_view> content = buffer.read(path);
  if (!content) {
    found.unreadable = cannot_read(path);
    return found;
  }
  size_t hits = hits_before;
  for_each_matching_line(
      *content, re, LineForm::kKeepCR,
      [&](int32_t line, std::string_view text) {
        found.lines.push_back({line, false, std::string(text)});
        return ++hits < kMaxHits;
      },
      [&](int32_t line) { found.lines.push_back({line, true, {}}); });
  return found;
}

int search(const CommandLine& cl) {
  std::string err;
  const std::optional<Regex> re =
      compile_find_or_error(cl.pattern, cl.opts, err);
  if (!re) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 2;
  }
  warn_if_missing(cl.root);
  // What cannot be read is not searched: the run says so and is no success.
  bool unread = cannot_list(cl.root);
  if (unread) print_warning(printable_name(cl.root) + ": cannot be read");
  // Each hit is formatted straight into the output buffer, which is written
  // in large blocks, so that memory stays bounded however long the lines are.
  Output out(STDOUT_FILENO);
  size_t hits = 0;
  std::atomic<size_t> hits_so_far{0};  // `hits`, for the workers
  OrderedFiles<FileHits> files(
      search_threads(),
      [&](const std::string& path, FileBuffer& buffer) {
        return search_file(path, *re,
                           hits_so_far.load(std::memory_order_relaxed), buffer);
      },
      [&](FileHits& found) {
        if (found.unreadable) {
          print_warning(printable_name(found.path) + ": cannot be read");
          unread = true;
        }
        for (const FileHits::Line& line : found.lines) {
          if (line.limit) {
            print_warning(limit_warning(found.path, line.number));
            continue;
          }
          print_hit(out, Hit{found.path, line.number, line.text});
          if (++hits == kMaxHits || !out.ok()) return false;
        }
        hits_so_far.store(hits, std::memory_order_relaxed);
        return out.ok();
      });
  walk_files(
      cl.root, cl.opts, [&](const std::string& path) { return files.add(path); },
      print_warning);
  files.finish();
  if (int status = finish_stdout(out)) return status;
  std::fprintf(stderr, "-- %zu result(s)\n", hits);
  return unread ? 2 : 0;
}

int replace(const CommandLine& cl, const RewriteHook& before_rewrite) {
  std::string err;
  std::vector<std::string> warnings;
  const std::vector<Plan> plans =
      plan_replace(cl.root, cl.pattern, cl.repl, cl.opts, err, &warnings);
  for (const std::string& w : warnings) print_warning(w);
  if (!err.empty()) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 2;
  }
  warn_if_missing(cl.root);
  Output out(STDOUT_FILENO);
  long long total = 0;
  for (const Plan& p : plans) {
    out.append(p.diff);
    total += p.count;
  }
  // The preview must be complete before anything is written to disk.
  if (int status = finish_stdout(out)) return status;
  std::fprintf(
      stderr, "-- %lld replacement(s) [find_regex=%d replace_regex=%d]\n",
      total, cl.opts.find_regex ? 1 : 0, cl.opts.replace_regex ? 1 : 0);
  if (!cl.apply) return 0;

  const ApplyPlansResult res = apply_plans(plans, cl.root, before_rewrite);
  for (const std::string& e : res.errors)
    std::fprintf(stderr, "error: %s\n", e.c_str());
  if (res.backup_dir.empty()) return 1;
  out.append("backup: ");
  out.append(res.backup_dir);
  out.append("\n");
  if (int status = finish_stdout(out)) return status;
  return res.errors.empty() ? 0 : 1;
}

}  // namespace

int run_cli(const std::vector<std::string>& args,
            const RewriteHook& before_rewrite) {
  if (args.size() < 3) {
    std::fputs("usage: --cli search|replace ROOT PATTERN [REPL] [flags]\n",
               stderr);
    return 2;
  }
  const CommandLine cl = parse(args);
  if (args[0] == "search") return search(cl);
  if (args[0] == "replace") return replace(cl, before_rewrite);
  std::fprintf(stderr, "unknown command %s (try --help)\n", args[0].c_str());
  return 2;
}

}  // namespace torvane
