/*
 * Reads lines of ignore syntax into rules and asks them about paths. IgnoreRules::parse cuts the
 * text into lines and trims them; IgnoreRule::parse strips the "!" and the trailing "/", then
 * splits an anchored pattern into a literal prefix and a glob. IgnoreRules::match lets the last
 * matching rule decide.
 */
#include "engine/walk/ignore_rules.h"

namespace torvane {

namespace {

// The line without its trailing spaces, except one escaped by a backslash.
std::string_view trim_trailing_spaces(std::string_view line) {
  size_t keep = line.size();
  size_t spaces_from = std::string_view::npos;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      if (spaces_from == std::string_view::npos) spaces_from = i;
    } else if (line[i] == '\\') {
      ++i;
      spaces_from = std::string_view::npos;
      // A lone backslash at the end is kept, and Glob::compile then refuses the pattern.
      if (i == line.size()) return line;
    } else {
      spaces_from = std::string_view::npos;
    }
  }
  if (spaces_from != std::string_view::npos) keep = spaces_from;
  return line.substr(0, keep);
}

}  // namespace

bool IgnoreRule::parse(std::string_view p, std::optional<IgnoreRule>& rule,
                       std::string& err) {
  rule.reset();
  bool negated = false;
  bool dir_only = false;
  if (!p.empty() && p[0] == '!') {
    negated = true;
    p.remove_prefix(1);
  }
  if (!p.empty() && p.back() == '/') {
    dir_only = true;
    p.remove_suffix(1);
  }
  // A bare "!" or "/" ends here: success, but with no rule.
  if (p.empty()) return true;
  const bool basename = p.find('/') == std::string_view::npos;
  std::string prefix;
  if (!basename) {
    // As git does, the text before the first wildcard is compared on its
    // own, and the glob starts after it (which matters for a "**" there).
    size_t literal = p.find_first_of("*?[\\");
    // Without a wildcard the glob is left empty and matches just an empty rest, so "d/x" does not
    // match "d/xy".
    if (literal == std::string_view::npos) literal = p.size();
    std::string_view head = p.substr(0, literal);
    p.remove_prefix(literal);
    if (!head.empty() && head[0] == '/') head.remove_prefix(1);
    prefix = std::string(head);
  }
  Glob glob;
  if (!Glob::compile(p, glob, err)) return false;
  rule.emplace(IgnoreRule(std::move(glob)));
  rule->prefix_ = std::move(prefix);
  rule->negated_ = negated;
  rule->dir_only_ = dir_only;
  rule->basename_ = basename;
  return true;
}

bool IgnoreRule::matches(std::string_view path, bool is_dir) const {
  if (dir_only_ && !is_dir) return false;
  if (basename_) {
    const size_t slash = path.rfind('/');
    return glob_.matches(slash == std::string_view::npos ? path
                                                         : path.substr(slash + 1));
  }
  // substr clamps, so a path shorter than the prefix compares unequal and the next line cannot
  // start past its end.
  if (path.substr(0, prefix_.size()) != prefix_) return false;
  return glob_.matches(path.substr(prefix_.size()));
}

IgnoreRules IgnoreRules::parse(std::string_view content) {
  IgnoreRules rules;
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  while (!content.empty()) {
    const size_t lf = content.find('\n');
    std::string_view line = content.substr(0, lf);
    content.remove_prefix(lf == std::string_view::npos ? content.size() : lf + 1);
    if (line.empty() || line[0] == '#') continue;
    // Dropped before the spaces are trimmed, as a carriage return after them would hide them from
    // the trimming.
    if (line.back() == '\r') line.remove_suffix(1);
    // A malformed line is passed over.
    std::string err;
    std::optional<IgnoreRule> rule;
    if (IgnoreRule::parse(trim_trailing_spaces(line), rule, err) && rule)
      rules.rules_.push_back(std::move(*rule));
  }
  return rules;
}

IgnoreVerdict IgnoreRules::match(std::string_view path, bool is_dir) const {
  // Runs backwards, so the first hit is the last matching rule; testing before the decrement also
  // copes with an empty list.
  for (size_t i = rules_.size(); i-- > 0;) {
    if (rules_[i].matches(path, is_dir))
      return rules_[i].negated() ? IgnoreVerdict::kKept : IgnoreVerdict::kIgnored;
  }
  return IgnoreVerdict::kNone;
}

}  // namespace torvane
