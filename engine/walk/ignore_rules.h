// The rules of one ignore file (.gitignore, .ignore, .git/info/exclude), and
// the single patterns of the same syntax that --glob takes, read and matched
// as git reads and matches them.
//
// A pattern without a "/" (a trailing one aside) matches the last name of a
// path at any depth; any other is anchored at the rules' directory (a
// leading "/" only says so). A trailing "/" matches directories only. A
// leading "!" makes a rule that keeps what an earlier rule ignored; "\!"
// and "\#" start a pattern with those characters. See glob.h for the
// wildcards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/walk/glob.h"

namespace torvane {

class IgnoreRule {
 public:
  // Reads one pattern line (no line feed, trailing spaces already trimmed)
  // into `rule`, which is left empty for an empty pattern. For a malformed
  // glob returns false with `err` set.
  static bool parse(std::string_view line, std::optional<IgnoreRule>& rule,
                    std::string& err);

  // Whether the rule matches `path`, relative to the rules' directory with
  // its names joined by "/"; `is_dir` tells a directory.
  bool matches(std::string_view path, bool is_dir) const;
  bool negated() const { return negated_; }

 private:
  IgnoreRule(Glob glob) : glob_(std::move(glob)) {}

  Glob glob_;           // the whole pattern, or what follows `prefix_`
  std::string prefix_;  // an anchored pattern's text before its first wildcard
  bool negated_ = false;
  bool dir_only_ = false;
  bool basename_ = false;  // matched against the last name only
};

enum class IgnoreVerdict { kNone, kIgnored, kKept };

class IgnoreRules {
 public:
  // The rules of an ignore file's `content`: one pattern a line (a
  // carriage return before the line feed is dropped), a leading UTF-8 byte
  // order mark skipped, blank lines and lines beginning with "#" skipped,
  // trailing spaces dropped unless escaped with a backslash. A malformed
  // pattern matches nothing, as in git.
  static IgnoreRules parse(std::string_view content);

  // What the last rule matching `path` says (see IgnoreRule::matches).
  IgnoreVerdict match(std::string_view path, bool is_dir) const;
  bool empty() const { return rules_.empty(); }

 private:
  std::vector<IgnoreRule> rules_;
};

}  // namespace torvane
