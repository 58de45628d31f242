// What the checks of a folder read of it (who owns it, who else may change
// names in it), and making a private one: the extraction folder check
// (crateseek/extract_dir.h) and the temporary directory check
// (private_dir.h). folder_facts_posix.cpp on POSIX, folder_facts_win32.cpp
// on Windows.
#pragma once

#include <string>

namespace torvane {

// What stands at a path, looked at without following a link.
struct FolderFacts {
  // A symbolic link; on Windows any reparse point (a symbolic link, a
  // junction or a mount point), since each sends a name inside it
  // somewhere else.
  bool link = false;
  bool folder = false;  // a folder, not a link to one
  // Owned by this user (on Windows: by this user's account or by the
  // owner its new files get, which for an elevated administrator is the
  // Administrators group). Only read for a folder.
  bool ours = false;
  // Owned by the system: on POSIX by root; on Windows by SYSTEM, the
  // Administrators or TrustedInstaller. Only read for a folder.
  bool system = false;
  // Someone besides this user may create or remove names in it: on POSIX
  // the group or others have write permission; on Windows an allowing
  // entry of its access list gives such a right to an account other than
  // this user, SYSTEM or the Administrators, or there is no access list at
  // all. Only read for a folder.
  bool shared = false;
  // On POSIX the sticky bit is set, so that only a name's owner may rename
  // or remove it; never on Windows. Only read for a folder.
  bool sticky = false;
  // On Windows an allowing entry of its access list lets an account other
  // than this user, SYSTEM or the Administrators rename or remove the
  // folder itself (DELETE), or give itself that right; never on POSIX,
  // where that is the parent's `shared`. Only read for a folder.
  bool removable = false;
  // On Windows an allowing entry lets such an account rename or remove the
  // names in it (FILE_DELETE_CHILD), or give itself that right; a right to
  // add names alone (a drive root's usual "create folders") is not one.
  // Never on POSIX, where `shared` and `sticky` say it. Only read for a
  // folder.
  bool names_removable = false;
};

enum class FolderLook {
  kFound,    // `facts` describe what stands there
  kMissing,  // nothing by that name (the parent may be missing too)
  kFailed,   // it could not be looked at; `err` says why
};

// Looks at `path` (UTF-8). On kFailed `err` holds the system's reason.
FolderLook look_at_folder(const std::string& path, FolderFacts& facts,
                          std::string& err);

// Creates the folder `path`, which does not exist, private to this user
// whatever the process's defaults: on POSIX mode 0700 (the umask is not
// asked), on Windows with an access list of its own that admits only this
// user and inherits nothing from the parent, passed on to what is created
// inside. Returns false with `err` holding the system's reason.
bool make_private_folder(const std::string& path, std::string& err);

}  // namespace torvane
