// "after.tsv": beside a backup's manifest, what each of its files held once
// the apply had written it, in the manifest format (manifest.h): copy name,
// path, sha256_hex and last-write time of the content the apply left. From
// it an undo tells a file that was changed after the apply, whose changes
// it would overwrite.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace torvane {

inline constexpr std::string_view kAfterStateName = "after.tsv";

// Writes `dir`/after.tsv, a new file, for the files that `dir`/manifest.tsv
// lists, as they are now, each reached as undo reaches it (backup_root.h);
// a file that cannot be read so is left out. On failure returns false with
// `err` set.
bool record_after_state(const std::string& dir, std::string& err);

// The digests of `dir`/after.tsv by manifest path. Returns false when it
// cannot be read (a backup made without it).
bool read_after_state(const std::string& dir,
                      std::map<std::string, std::string>& hashes);

}  // namespace torvane
