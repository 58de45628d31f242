// The files that ignore files leave out of a walk (--gitignore): the rules
// of .gitignore and .ignore in every directory of the walk, of those in the
// directories between the repository's top (the nearest directory above the
// root holding ".git") and the root, and of the repository's
// .git/info/exclude. Outside a repository the root is the top.
//
// A path is judged by the rules nearest it first: the .ignore files from
// its own directory up to the top, then the .gitignore files the same way,
// then info/exclude; within a file the last matching rule decides. The
// first file with a matching rule decides whether it is ignored or (by a
// "!" rule) kept. An ignored directory is not entered, so nothing below it
// can be kept again.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/walk/ignore_rules.h"
#include "engine/walk/path_filter.h"

namespace torvane {

class IgnoreTree final : public PathFilter {
 public:
  // The tree for a walk of the directory `root`. An ignore file that exists
  // but cannot be read, is binary or is over the size cap of files.h counts
  // as empty, with a line added to `warnings`.
  static std::shared_ptr<const IgnoreTree> open(const std::string& root,
                                                std::vector<std::string>& warnings);

  DirTest dir(const std::string& rel) const override;

 private:
  // The rules of one directory that has any, and those of the directories
  // above it.
  struct Level {
    std::shared_ptr<const Level> parent;
    IgnoreRules ignore;
    IgnoreRules gitignore;
    size_t base = 0;  // the length of its path below the top, with its "/"
  };
  using LevelPtr = std::shared_ptr<const Level>;

  IgnoreTree() = default;
  // `parent` with the rules of the directory at `dir` (`below_top`, its path
  // below the top, ends in "/" unless empty) when it has any.
  static LevelPtr level(const LevelPtr& parent, const std::string& dir,
                        const std::string& below_top, std::string& warning);
  bool ignored(const Level* level, std::string_view path, bool is_dir) const;

  std::string root_;
  std::string root_below_top_;  // ends in "/" unless empty
  IgnoreRules exclude_;
  LevelPtr root_parent_;
  mutable std::mutex mutex_;
  // The directories with rules of their own, by `rel`.
  mutable std::unordered_map<std::string, LevelPtr> levels_;
};

}  // namespace torvane
