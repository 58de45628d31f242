// "manifest.tsv": the index of a backup directory. One line per backed-up
// file, in the order of the copies: backup name, file path, SHA-256 hex of
// the copy and last-write time (nanoseconds since the Unix epoch), separated
// by tabs and ended by a line feed. Fields are not escaped, so a field may
// not hold a tab, a line feed or a carriage return. The archive helper
// writes the same format for archives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

struct ManifestEntry {
  std::string backup_name;      // the copy's name inside the backup directory
  std::string path;             // the file it was copied from, UTF-8
  std::string hash;             // sha256_hex of the copy
  std::optional<int64_t> mtime;  // absent, or not a number, when read back
};

// Whether `field` can stand in a manifest line: it holds no tab, line feed
// or carriage return, so it reads back as itself.
bool manifest_field_ok(std::string_view field);

// The manifest line of `entry`, line feed included. Every field must pass
// manifest_field_ok; `mtime` must be set.
std::string format_manifest_line(const ManifestEntry& entry);

// Reads a manifest's text. Lines are split at line feeds, one carriage
// return at a line's end is dropped, and fields are split at tabs. Lines
// with fewer than three fields are skipped; a fourth field that is not a
// decimal integer leaves `mtime` empty.
std::vector<ManifestEntry> parse_manifest(std::string_view text);

}  // namespace torvane
