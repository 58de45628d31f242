/*
 * Judges the entries of a walk by linked levels of rules, each pointing to the nearest directory
 * above that has rules of its own. Opening the tree finds the repository's top and chains the
 * levels down to just above the root; dir() adds those from the root down as the walk reaches
 * them. A directory must be asked about after its parent, or the parent's rules are missed. The
 * mutex guards only the map of levels, so ignore files are read outside it.
 */
#include "engine/walk/ignore_tree.h"

#include <filesystem>
#include <system_error>

#include "engine/walk/files.h"
#include "sys/path_text.h"
#include "engine/match/printable.h"

namespace torvane {

namespace {

// The rules of the ignore file at `path`; none when there is no such file.
IgnoreRules read_rules(const std::string& path, std::string& warning) {
  std::error_code ec;
  const std::filesystem::file_status st =
      std::filesystem::symlink_status(text_path(path), ec);
  // Links are not followed here, so a dangling one counts as present and ends in the warning below
  // instead of being passed over in silence.
  if (st.type() == std::filesystem::file_type::not_found) return {};
  std::string content;
  if (!read_file(text_path(path), content)) {
    if (!warning.empty()) warning += "; ";
    warning += printable_name(path) +
               ": ignore file not read (unreadable, binary or over 8 MiB); "
               "taken as empty";
    return {};
  }
  return IgnoreRules::parse(content);
}

std::string join(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

}  // namespace

IgnoreTree::LevelPtr IgnoreTree::level(const LevelPtr& parent, const std::string& dir,
                                       const std::string& below_top,
                                       std::string& warning) {
  IgnoreRules ignore = read_rules(join(dir, ".ignore"), warning);
  IgnoreRules gitignore = read_rules(join(dir, ".gitignore"), warning);
  // Returning the parent itself keeps directories without rules out of the chain, and dir()
  // compares the pointers to see that there is nothing to store.
  if (ignore.empty() && gitignore.empty()) return parent;
  auto l = std::make_shared<Level>();
  l->parent = parent;
  l->ignore = std::move(ignore);
  l->gitignore = std::move(gitignore);
  l->base = below_top.size();
  return l;
}

std::shared_ptr<const IgnoreTree> IgnoreTree::open(const std::string& root,
                                                   std::vector<std::string>& warnings) {
  namespace fs = std::filesystem;
  std::shared_ptr<IgnoreTree> t(new IgnoreTree);
  t->root_ = root;
  std::error_code ec;
  fs::path abs = fs::absolute(text_path(root), ec).lexically_normal();
  // A root such as "src/" or "." normalizes to a path with a trailing slash; without this step the
  // first parent_path() would only strip that slash.
  if (!abs.has_filename()) abs = abs.parent_path();
  // The nearest directory at or above the root that holds ".git".
  fs::path top;
  for (fs::path p = abs;; p = p.parent_path()) {
    if (fs::symlink_status(p / ".git", ec).type() != fs::file_type::not_found) {
      top = p;
      break;
    }
    if (p == p.parent_path()) break;
  }
  std::string warning;
  if (!top.empty()) {
    t->exclude_ = read_rules(path_text(top / ".git" / "info" / "exclude"), warning);
    // The directories from the top down to the root's parent.
    const fs::path below = abs.lexically_relative(top);
    fs::path dir = top;
    std::string below_top;
    // With the top at /r and the root at /r/a/b, this loads /r with prefix "" and /r/a with "a/",
    // and leaves "a/b/" as the root's prefix. The root's own rules are left to dir("").
    for (const fs::path& name : below) {
      if (name == ".") break;
      t->root_parent_ = level(t->root_parent_, path_text(dir), below_top, warning);
      dir /= name;
      below_top += path_text(name) + "/";
    }
    t->root_below_top_ = below_top;
  }
  if (!warning.empty()) warnings.push_back(warning);
  return t;
}

bool IgnoreTree::ignored(const Level* level, std::string_view path, bool is_dir) const {
  for (int pass = 0; pass < 2; ++pass) {
    for (const Level* l = level; l != nullptr; l = l->parent.get()) {
      const IgnoreRules& rules = pass == 0 ? l->ignore : l->gitignore;
      // Rules see the path relative to their own directory: of "a/b/x.o", a level with base 2 is
      // given "b/x.o".
      const IgnoreVerdict v = rules.match(path.substr(l->base), is_dir);
      if (v != IgnoreVerdict::kNone) return v == IgnoreVerdict::kIgnored;
    }
  }
  return exclude_.match(path, is_dir) == IgnoreVerdict::kIgnored;
}

PathFilter::DirTest IgnoreTree::dir(const std::string& rel) const {
  // The rules above `rel`: those of its nearest ancestor with any (only
  // those are kept), else those above the root.
  LevelPtr parent = root_parent_;
  if (!rel.empty()) {
    std::lock_guard<std::mutex> lock(mutex_);
    // For "a/b/c" this tries "a/b", "a" and then "", the root. The check for 0 keeps end - 1 from
    // wrapping.
    for (size_t end = rel.size();;) {
      end = end == 0 ? std::string::npos : rel.rfind('/', end - 1);
      const auto it = levels_.find(end == std::string::npos ? std::string()
                                                             : rel.substr(0, end));
      if (it != levels_.end()) {
        parent = it->second;
        break;
      }
      if (end == std::string::npos) break;
    }
  }
  const std::string below_top = root_below_top_ + (rel.empty() ? rel : rel + "/");
  DirTest t;
  std::string dir = root_;
  if (!rel.empty()) dir = (dir.empty() || dir.back() == '/' ? dir : dir + "/") + rel;
  LevelPtr mine = level(parent, dir, below_top, t.warning);
  if (mine != parent) {
    std::lock_guard<std::mutex> lock(mutex_);
    levels_[rel] = mine;
  }
  // The test shares ownership of its level but holds a bare pointer to the tree, which must
  // outlive it.
  t.take = [this, mine = std::move(mine), below_top](std::string_view name,
                                                     bool is_dir) {
    thread_local std::string path;
    path.assign(below_top).append(name);
    return !ignored(mine.get(), path, is_dir);
  };
  return t;
}

}  // namespace torvane
