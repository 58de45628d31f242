/*
 * Plans a find and replace over a tree without writing to any file. plan_replace compiles the
 * pattern and hands each walked file to plan_file, which passes the matching lines to
 * rewrite_line, and that in turn builds each replacement with expand_repl. A file that would
 * change yields a Plan with its new content, a diff and the hash of the content it was made from.
 * Warnings travel beside the plans, so a file can give warnings and no plan.
 */
#include "engine/edit/replace.h"

#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/match/compile.h"
#include "engine/walk/files.h"
#include "engine/walk/ordered_files.h"
#include "sys/sha256.h"
#include "engine/match/printable.h"
#include "engine/match/searcher.h"
#include "sys/threads.h"

namespace torvane {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string expand_repl(std::string_view tmpl, std::string_view subject,
                        const Match& m, bool replace_regex) {
  // Without replace_regex a backslash in the template is ordinary text.
  if (!replace_regex) return std::string(tmpl);
  std::string out;
  out.reserve(tmpl.size());
  for (size_t i = 0; i < tmpl.size(); ++i) {
    const char c = tmpl[i];
    if (c != '\\' || i + 1 == tmpl.size()) {
      out += c;
      continue;
    }
    const char next = tmpl[i + 1];
    if (next == 'n') {
      out += '\n';
      ++i;
    } else if (next == 't') {
      out += '\t';
      ++i;
    } else if (next == '\\') {
      out += '\\';
      ++i;
    } else if (next >= '1' && next <= '9') {
      // A second digit is always taken as part of the number: \12 means group 12, never group 1
      // followed by a 2, and \123 is group 12 followed by a 3. \0 is no reference and stays as
      // written.
      size_t group = static_cast<size_t>(next - '0');
      i += 1;
      if (i + 1 < tmpl.size() && is_digit(tmpl[i + 1])) {
        group = group * 10 + static_cast<size_t>(tmpl[i + 1] - '0');
        i += 1;
      }
      out += m.str(subject, group);  // empty when unset or absent
    } else {
      out += '\\';  // the next character is handled on its own
    }
  }
  return out;
}

Rewrite rewrite_line(std::string_view line, const Regex& re,
                     const std::string* tmpl, bool replace_regex) {
  Rewrite r;
  size_t pos = 0;
  Match m;
  for (;;) {
    const MatchStatus status = re.search(line, pos, &m);
    if (status == MatchStatus::kLimit) r.limit = true;
    if (status != MatchStatus::kMatch) break;
    // Match offsets count from the start of the line, not from pos, so this copies just the text
    // between the last match and this one.
    r.text.append(line, pos, m.start() - pos);
    if (tmpl != nullptr) {
      r.text += expand_repl(*tmpl, line, m, replace_regex);
    } else {
      // With no template the matches are only counted, and the text comes out equal to the line.
      r.text.append(line, m.start(), m.end() - m.start());
    }
    ++r.count;
    const bool empty = m.end() == m.start();
    pos = m.end();
    // An empty match does not move pos, so one character is copied and stepped over; otherwise the
    // same match would be found forever. Replacing x* with - in "ab" gives "-a-b-" and a count of
    // 3.
    if (empty) {
      if (pos == line.size()) break;
      const size_t next = re.next_char(line, pos);
      r.text.append(line, pos, next - pos);
      pos = next;
    }
  }
  r.text.append(line, pos);
  return r;
}

namespace {

// What planning one file gave: its plan (empty when it would not change)
// and its warnings, in line order.
struct FilePlan {
  std::optional<Plan> plan;
  std::vector<std::string> warnings;

  // Adds up the parts that grow with the file, by their length and not their capacity, so the
  // result is an estimate.
  size_t bytes() const {
    size_t n = sizeof *this;
    if (plan) {
      n += plan->path.size() + plan->diff.size() + plan->new_content.size() +
           plan->changes.size() * sizeof(Plan::Change);
    }
    for (const std::string& w : warnings) n += w.size();
    return n;
  }
};

FilePlan plan_file(const WalkFile& file, const Regex& compiled,
                   const std::string& repl, bool replace_regex,
                   FileBuffer& buffer) {
  FilePlan out;
  Plan plan;
  const std::string& path = file.path;
  const std::optional<std::string_view> read = buffer.read(file, &plan.stamp);
  // A file that gives no content is passed over with neither a plan nor a warning.
  if (!read) return out;
  const std::string_view content = *read;
  const Regex re = compiled.for_text(content);
  std::string shown;  // the path as the diff shows it, made when needed
  // `done` is the offset up to which the content has been carried over to
  // the new content.
  size_t done = 0;
  auto on_line = [&](int32_t n, std::string_view old_line) {
    // Reserved at the first matching line, so files without a match allocate nothing. An 800-byte
    // file gets room for 916 bytes.
    if (plan.new_content.empty())
      plan.new_content.reserve(content.size() + content.size() / 8 + 16);
    // With kKeepCR the line is a view into `content`.
    const size_t start = static_cast<size_t>(old_line.data() - content.data());
    const size_t end = start + old_line.size();
    // Carries over everything since the previous matching line, including that line's own line
    // feed.
    plan.new_content.append(content, done, start - done);
    Rewrite r = rewrite_line(old_line, re, &repl, replace_regex);
    if (r.limit) {
      out.warnings.push_back(limit_warning(path, n));
      // The line is kept as it was, since r.text may have only some of its matches replaced; those
      // are not counted either.
      plan.new_content += old_line;
    } else {
      plan.count += r.count;
      plan.new_content += r.text;
      if (r.count > 0 && r.text != old_line) {
        if (shown.empty()) shown = printable_name(path);
        Plan::Change change;
        change.line = n;
        plan.diff += "--- " + shown + ":" + std::to_string(n) + "\n- ";
        change.old_at = plan.diff.size();
        change.old_size = old_line.size();
        plan.diff += old_line;
        plan.diff += "\n+ ";
        change.new_at = plan.diff.size();
        change.new_size = r.text.size();
        plan.diff += r.text + "\n";
        plan.changes.push_back(change);
      }
    }
    done = end;
    return true;
  };
  auto on_limit = [&](int32_t n) {
    out.warnings.push_back(limit_warning(path, n));
  };
  for_each_matching_line(content, re, LineForm::kKeepCR, on_line, on_limit);
  // Warnings already gathered are still returned.
  if (plan.count == 0) return out;
  plan.new_content.append(content.substr(done));
  // A planned file always ends in a line feed, even if the original did not.
  if (content.back() != '\n') plan.new_content += '\n';
  // Replacing a text with itself counts matches but changes nothing, so there is no plan.
  if (plan.new_content == content) return out;
  plan.path = path;
  // The hash is of the old content, as read for this plan.
  plan.hash = sha256_hex(content);
  out.plan = std::move(plan);
  return out;
}

}  // namespace

std::vector<Plan> plan_replace(const std::string& root, const std::string& find,
                               const std::string& repl, const Opts& opts,
                               std::string& err,
                               std::vector<std::string>* warnings,
                               const ReadHook& before_read) {
  err.clear();
  std::vector<Plan> plans;
  std::optional<Regex> compiled;
  if (!compile_find_or_error(find, opts, compiled, err)) return plans;
  const Regex& re = *compiled;
  std::vector<std::string> file_warnings;
  // Declared after compiled, plans and file_warnings, which its callbacks refer to, so that it is
  // destroyed before them.
  OrderedFiles<FilePlan> files(
      search_threads(opts.threads),
      [&](const WalkFile& file, FileBuffer& buffer) {
        if (before_read) before_read(file.path);
        return plan_file(file, re, repl, opts.replace_regex, buffer);
      },
      [&](FilePlan& planned) {
        for (std::string& w : planned.warnings)
          file_warnings.push_back(std::move(w));
        if (planned.plan) plans.push_back(std::move(*planned.plan));
        return true;
      });
  // The walk's warnings come first, as when the whole walk came before the
  // first file was read.
  walk_files(
      root, opts, [&files](const WalkFile& file) { return files.add(file); },
      [warnings](const std::string& message) {
        if (warnings != nullptr) warnings->push_back(message);
      });
  // Has to come before file_warnings and plans are used, as files added by the walk may still be
  // in work.
  files.finish();
  if (warnings != nullptr) {
    warnings->insert(warnings->end(), std::make_move_iterator(file_warnings.begin()),
                     std::make_move_iterator(file_warnings.end()));
  }
  return plans;
}

}  // namespace torvane
