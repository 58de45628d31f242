// The backup directory that an apply copies every file into before it
// overwrites any of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

// How every backup directory's name begins. The file walks never enter a
// directory so named: it holds the only copies of the old text.
inline constexpr std::string_view kBackupDirPrefix = ".torvane-backup-";

// The local time of `seconds` since the Unix epoch in the strftime form
// `format`; "" when it cannot be told.
std::string local_time_text(int64_t seconds, const char* format);

// Creates a new directory in `parent` (the current working directory when
// `parent` is "") named ".torvane-backup-" + local time "%Y%m%d-%H%M%S",
// or, while that name is taken, the same name + "-1", "-2", and so on. Each
// name is claimed by one mkdir, so two calls (also from two processes)
// never get the same directory; on POSIX it is made 0700, as only its
// owner may read the old text or change what undo writes back. `parent`
// must exist. On success returns true with `dir` set to the directory's
// path (`parent` joined with its name, or the bare name when `parent` is
// ""); on failure returns false with `err` set to the reason.
bool make_backup_dir(const std::string& parent, std::string& dir,
                     std::string& err);

}  // namespace torvane
