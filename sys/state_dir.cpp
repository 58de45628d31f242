// What state_dir.h does the same way on every platform.
#include "sys/state_dir.h"

#include <filesystem>
#include <vector>

#include "sys/folder_facts.h"
#include "sys/path_text.h"
#include "sys/private_dir.h"
#include "sys/real_path.h"

namespace torvane {

namespace {

// Creates the missing directories of `path`, outermost first, each private.
bool make_missing(const std::string& path, std::string& err) {
  std::vector<std::string> missing;
  for (std::filesystem::path p = text_path(path);; p = p.parent_path()) {
    FolderFacts facts;
    std::string why;
    const std::string text = path_text(p);
    if (look_at_folder(text, facts, why) != FolderLook::kMissing) break;
    missing.push_back(text);
    if (p == p.parent_path() || p.parent_path().empty()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    std::string why;
    if (!make_private_folder(*it, why)) {
      err = "cannot create " + *it + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace

bool state_dir(const StatePlace& place, std::string& dir, std::string& err) {
  if (place.base.empty()) {
    err = "no state directory: set " + place.variable + " to a directory";
    return false;
  }
  const std::string& base = place.base;
  const std::string advice =
      "; set " + place.variable + " to a directory of your own";
  if (!make_missing(base, err)) return false;
  FolderFacts facts;
  std::string why, real;
  if (look_at_folder(base, facts, why) == FolderLook::kFound && facts.link &&
      !facts.ours) {
    err = "the state directory " + base + " is a link of another user" +
          advice;
    return false;
  }
  if (!real_path(base, real, why)) {
    err = "cannot use the state directory " + base + ": " + why;
    return false;
  }
  facts = FolderFacts{};
  if (look_at_folder(real, facts, why) != FolderLook::kFound || !facts.folder) {
    err = "the state directory " + base + " is not a directory" + advice;
    return false;
  }
  if (!facts.ours && !facts.system) {
    err = "the state directory " + base + " belongs to another user" + advice;
    return false;
  }
  if (facts.shared) {
    err = "others may write in the state directory " + base + advice;
    return false;
  }
  const std::string own = path_text(text_path(real) / text_path(place.name));
  if (!make_own_dir(own, true, err)) return false;
  dir = own;
  return true;
}

bool backup_home(std::string& dir, std::string& err) {
  std::string state;
  if (!state_dir(state_place(), state, err)) return false;
  const std::string backups = path_text(text_path(state) / "backups");
  if (!make_own_dir(backups, true, err)) return false;
  dir = backups;
  return true;
}

}  // namespace torvane
