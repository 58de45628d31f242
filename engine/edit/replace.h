// Replacement text for matches, the line-rewriting loop, and the flat
// replace planner of the console's replace command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/match/opts.h"
#include "engine/edit/rewrite_hook.h"
#include "engine/records.h"
#include "engine/match/regex.h"

namespace torvane {

// The replacement text for match `m` of `subject` (the text `m` indexes).
// Without `replace_regex`, `tmpl` itself. With it: "\n" is a line feed, "\t"
// a tab, "\\" one backslash, "\1".."\9" a group, with a digit directly after
// it forming a two-digit group number ("\10" is group 10); a group that did
// not take part or does not exist gives nothing. Any other backslash, and
// every "$", is literal.
std::string expand_repl(std::string_view tmpl, std::string_view subject,
                        const Match& m, bool replace_regex);

struct Rewrite {
  std::string text;    // the rewritten line
  int32_t count = 0;   // matches found, empty ones included
  bool limit = false;  // the matcher hit a resource limit on this line
};

// Rewrites one line (no line feed; its start and end are "^" and "$"):
// every match, searched from the end of the previous one with the text
// already passed as context, is replaced by expand_repl(*tmpl, ...), or by
// the matched text itself when `tmpl` is null. After an empty match the
// next character (Regex::next_char) is copied and the search goes on after
// it. When the
// matcher hits a limit the loop stops there: `limit` is set, and `text`
// holds the replacements made before it followed by the rest of the line.
Rewrite rewrite_line(std::string_view line, const Regex& re,
                     const std::string* tmpl, bool replace_regex);

// Plans replacing `find` by the template `repl` in every file walk_files
// gives for `root` and `opts`, in walk order, reading each as
// FileBuffer::read does (`before_read`, when set, is called first).
// A file gets a Plan when it had at least one match and its new content
// (every line, the last included, ended by a line feed) differs from the
// old; its diff names the file with printable_name. Nothing is written. A
// bad pattern sets `err` to "bad regex: ..." and returns no plans;
// otherwise `err` is left empty. A line on which the matcher hit a resource
// limit is kept unchanged, and when `warnings` is given "PATH:N: pattern too
// complex for this line, skipped" is added to it, as is each warning of the
// walk (see iter_files).
std::vector<Plan> plan_replace(const std::string& root, const std::string& find,
                               const std::string& repl, const Opts& opts,
                               std::string& err,
                               std::vector<std::string>* warnings = nullptr,
                               const ReadHook& before_read = {});

}  // namespace torvane
