#include "console/cli.h"

#include <cerrno>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "console/apply_plans.h"
#include "engine/edit/history.h"
#include "console/colors.h"
#include "console/missing_root.h"
#include "console/output.h"
#include "console/replace_printer.h"
#include "console/search_printer.h"
#include "console/switches.h"
#include "console/walk_filter.h"
#include "engine/edit/replace.h"
#include "engine/match/compile.h"
#include "engine/match/opts.h"
#include "engine/match/printable.h"
#include "engine/match/searcher.h"
#include "engine/walk/files.h"
#include "engine/walk/ordered_files.h"
#include "sys/path_text.h"
#include "sys/std_write.h"
#include "sys/threads.h"

namespace torvane {

namespace {

// The search stops reading once it has this many hits.
constexpr int kMaxHits = 5000;

constexpr const char* kUsage =
    "usage: --cli search|replace ROOT PATTERN [REPL] [flags]\n";

// What the search reads of each file beyond its matching lines.
struct Shape {
  int before = 0;
  int after = 0;
  int64_t max_count = -1;  // matching lines per file; -1: no limit
  bool spans = false;      // each match's place in its line
};

// What searching one file found, in line order: its matching lines, their
// context, and the lines on which the matcher gave up, with the printed
// form of the first two already made. It stops at the hit that would be the
// search's last, counted from `hits_before`, the hits found before the file
// (or fewer), or at the file's max count.
struct FileHits {
  enum class Kind { kMatch, kContext, kLimit };
  struct Line {
    int32_t number = 0;
    Kind kind = Kind::kMatch;
    size_t end = 0;  // where its printed form ends in `text`
  };
  std::string path;
  std::string text;  // the lines as printed (FileLines::text)
  std::vector<Line> lines;
  bool unreadable = false;  // a regular file that could not be read

  size_t bytes() const {
    return path.size() + text.size() + lines.size() * sizeof(Line);
  }
};

// Whether `path` names a regular file that cannot be opened for reading (a
// file refused for its size or content can be).
// A file that is gone by the time it is opened (removed while the search
// ran) was not refused, and is passed over as before.
bool cannot_read(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(text_path(path), ec)) return false;
  errno = 0;
  if (std::ifstream(text_path(path), std::ios::binary).is_open()) return false;
  return errno != ENOENT;
}

// Whether `root` is a directory that cannot be listed.
bool cannot_list(const std::string& root) {
  std::error_code ec;
  if (!std::filesystem::is_directory(text_path(root), ec)) return false;
  std::filesystem::directory_iterator it(text_path(root), ec);
  return ec == std::errc::permission_denied;
}

FileHits search_file(const WalkFile& file, const Regex& compiled,
                     size_t hits_before, FileBuffer& buffer, const Shape& shape,
                     const PrintStyle& style) {
  FileHits found;
  const std::string& path = file.path;
  found.path = path;
  if (shape.max_count == 0) return found;
  const std::optional<std::string_view> read = buffer.read(file);
  if (!read) {
    found.unreadable = cannot_read(path);
    return found;
  }
  const std::string_view content = *read;
  const Regex re = compiled.for_text(content);
  std::optional<FileLines> printed;  // made at the first line
  auto add = [&](FileHits::Kind kind, int32_t number, std::string_view text,
                 const std::vector<Span>& spans) {
    if (!printed) printed.emplace(style, path);
    if (kind == FileHits::Kind::kMatch) {
      printed->match(number, text, spans);
    } else {
      printed->context(number, text);
    }
    found.lines.push_back({number, kind, printed->text().size()});
  };
  size_t hits = hits_before;
  int64_t file_hits = 0;
  int32_t taken = 0;     // the last line taken (match or context)
  size_t taken_end = 0;  // the offset after that line's line feed
  int after_left = 0;
  // The lines after the last one taken, before line `upto`, while
  // after-context is owed.
  auto take_after = [&](int32_t upto) {
    while (after_left > 0 && taken + 1 < upto && taken_end < content.size()) {
      const size_t lf = content.find('\n', taken_end);
      const size_t end = lf == std::string_view::npos ? content.size() : lf;
      add(FileHits::Kind::kContext, ++taken,
          content.substr(taken_end, end - taken_end), {});
      taken_end = std::min(end + 1, content.size());
      --after_left;
    }
  };
  for_each_matching_line(
      content, re, LineForm::kKeepCR,
      [&](int32_t line, std::string_view text) {
        take_after(line);
        // With kKeepCR the line is a view into `content`.
        const size_t at = static_cast<size_t>(text.data() - content.data());
        const int32_t from =
            std::max<int32_t>(taken + 1, line - std::min<int32_t>(shape.before, line));
        std::vector<size_t> starts;  // of lines from .. line - 1, last first
        size_t start = at;
        for (int32_t n = line; n > from; --n) {
          const size_t lf = start >= 2 ? content.rfind('\n', start - 2)
                                       : std::string_view::npos;
          start = lf == std::string_view::npos ? 0 : lf + 1;
          starts.push_back(start);
        }
        for (size_t k = starts.size(); k-- > 0;) {
          const size_t end = k == 0 ? at - 1 : starts[k - 1] - 1;
          add(FileHits::Kind::kContext, line - static_cast<int32_t>(k) - 1,
              content.substr(starts[k], end - starts[k]), {});
        }
        add(FileHits::Kind::kMatch, line, text,
            shape.spans ? match_spans(text, re) : std::vector<Span>());
        taken = line;
        taken_end = std::min(at + text.size() + 1, content.size());
        after_left = shape.after;
        ++file_hits;
        return ++hits < kMaxHits &&
               (shape.max_count < 0 || file_hits < shape.max_count);
      },
      [&](int32_t line) {
        found.lines.push_back({line, FileHits::Kind::kLimit,
                               printed ? printed->text().size() : 0});
      });
  take_after(std::numeric_limits<int32_t>::max());
  if (printed) found.text = std::move(printed->text());
  return found;
}

int search(const ConsoleArgs& cl, const ReadHook& before_read) {
  std::string err;
  std::optional<Regex> re;
  if (!compile_find_or_error(cl.operands[1], cl.opts, re, err)) {
    print_stderr("%s\n", err.c_str());
    return 2;
  }
  Opts opts = cl.opts;
  if (!set_walk_filter(cl, opts, err)) {
    print_stderr("%s\n", err.c_str());
    return 2;
  }
  const std::string& root = cl.operands[0];
  warn_if_missing(root);
  // What cannot be read is not searched: the run says so and is no success.
  bool unread = cannot_list(root);
  if (unread) print_warning(printable_name(root) + ": cannot be read");
  PrintStyle style;
  style.color = !cl.json && use_color(cl.color);
  style.json = cl.json;
  style.files_with_matches = cl.files_with_matches;
  style.count = cl.count;
  const bool lines = !cl.files_with_matches && !cl.count;  // -l, -c print none
  style.context = lines && (cl.before > 0 || cl.after > 0);
  Shape shape;
  shape.before = lines ? cl.before : 0;
  shape.after = lines ? cl.after : 0;
  shape.max_count = cl.files_with_matches && cl.max_count != 0 ? 1 : cl.max_count;
  shape.spans = lines && (style.color || style.json);
  // Each hit is formatted straight into the output buffer, which is written
  // in large blocks, so that memory stays bounded however long the lines are.
  Output out(STDOUT_FILENO);
  SearchPrinter printer(out, style);
  size_t hits = 0;
  int64_t files = 0;
  std::atomic<size_t> hits_so_far{0};  // `hits`, for the workers
  OrderedFiles<FileHits> ordered(
      search_threads(opts.threads),
      [&](const WalkFile& file, FileBuffer& buffer) {
        if (before_read) before_read(file.path);
        return search_file(file, *re,
                           hits_so_far.load(std::memory_order_relaxed), buffer,
                           shape, style);
      },
      [&](FileHits& found) {
        if (found.unreadable) {
          print_warning(printable_name(found.path) + ": cannot be read");
          unread = true;
        }
        int64_t file_hits = 0;
        int32_t last = 0;  // the last line printed
        size_t end = 0;    // the end of its printed form
        for (const FileHits::Line& line : found.lines) {
          // Past the cap only the context that follows the last hit is
          // printed.
          if (hits == kMaxHits &&
              (line.kind != FileHits::Kind::kContext || line.number != last + 1))
            break;
          if (line.kind == FileHits::Kind::kLimit) {
            print_warning(limit_warning(found.path, line.number));
            continue;
          }
          last = line.number;
          end = line.end;
          if (line.kind == FileHits::Kind::kMatch) {
            ++hits;
            ++file_hits;
          }
        }
        printer.lines(std::string_view(found.text).substr(0, end));
        if (file_hits > 0) {
          ++files;
          printer.file_done(found.path, file_hits);
        }
        hits_so_far.store(hits, std::memory_order_relaxed);
        return hits < kMaxHits && out.ok();
      });
  walk_files(
      root, opts, [&](const WalkFile& file) { return ordered.add(file); },
      print_warning);
  ordered.finish();
  printer.summary(static_cast<int64_t>(hits), files);
  if (int status = finish_stdout(out)) return status;
  if (hits == kMaxHits) {
    print_stderr(
        "warning: stopped at %d results; files and lines after the last one "
        "printed were not searched\n",
        kMaxHits);
  }
  print_stderr("-- %zu result(s)\n", hits);
  return unread ? 2 : 0;
}

int replace(const ConsoleArgs& cl, const RewriteHook& before_rewrite,
            const ReadHook& before_read) {
  std::string err;
  Opts opts = cl.opts;
  if (!set_walk_filter(cl, opts, err)) {
    print_stderr("%s\n", err.c_str());
    return 2;
  }
  const std::string& root = cl.operands[0];
  std::vector<std::string> warnings;
  const std::vector<Plan> plans =
      plan_replace(root, cl.operands[1], cl.operands[2], opts, err, &warnings,
                   before_read);
  for (const std::string& w : warnings) print_warning(w);
  if (!err.empty()) {
    print_stderr("%s\n", err.c_str());
    return 2;
  }
  warn_if_missing(root);
  Output out(STDOUT_FILENO);
  ReplacePrinter printer(out, !cl.json && use_color(cl.color), cl.json);
  long long total = 0;
  for (const Plan& p : plans) {
    printer.plan(p);
    total += p.count;
  }
  printer.summary(total, static_cast<long long>(plans.size()));
  // The preview must be complete before anything is written to disk.
  if (int status = finish_stdout(out)) return status;
  print_stderr("-- %lld replacement(s) [find_regex=%d replace_regex=%d]\n",
               total, cl.opts.find_regex ? 1 : 0,
               cl.opts.replace_regex ? 1 : 0);
  if (!cl.apply) return 0;

  const ApplyPlansResult res = apply_plans(plans, root, cl.backup_dir, before_rewrite);
  for (const std::string& e : res.errors)
    print_stderr("error: %s\n", e.c_str());
  for (const std::string& w : res.warnings) print_warning(w);
  if (res.backup_dir.empty()) return 1;
  if (res.files > 0) {
    std::string why;
    if (!record_apply({0, "torvane-console", res.files, res.replacements, root,
                       res.backup_dir, false},
                      why))
      print_warning("not recorded in the history: " + why);
  }
  printer.backup(res.backup_dir);
  if (int status = finish_stdout(out)) return status;
  return res.errors.empty() ? 0 : 1;
}

}  // namespace

int run_cli(const std::vector<std::string>& args,
            const RewriteHook& before_rewrite, const ReadHook& before_read) {
  const unsigned command = args.empty() ? 0 : console_command(args[0]);
  if (command != kSearchCommand && command != kReplaceCommand) {
    if (args.size() < 3) {
      print_stderr("%s", kUsage);
      return 2;
    }
    print_stderr("unknown command %s (try --help)\n", args[0].c_str());
    return 2;
  }
  ConsoleArgs cl;
  std::string err;
  if (!parse_console_args(command, args, 1, cl, err)) {
    print_stderr("%s\n", err.c_str());
    return 2;
  }
  // A search takes, as it always did, one more operand without using it.
  if (cl.operands.size() < 2) {
    print_stderr("%s", kUsage);
    return 2;
  }
  if (command == kReplaceCommand && cl.operands.size() < 3) {
    print_stderr("replace needs REPL; an empty one is given as ''\n");
    print_stderr("%s", kUsage);
    return 2;
  }
  if (cl.operands.size() > 3) {
    print_stderr("unexpected argument %s (try --help)\n",
                 cl.operands[3].c_str());
    return 2;
  }
  if (command == kSearchCommand) return search(cl, before_read);
  return replace(cl, before_rewrite, before_read);
}

}  // namespace torvane
