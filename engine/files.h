// Which files a search looks at, and how each is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/opts.h"

namespace torvane {

// Files are read whole; anything larger than this many bytes is skipped.
constexpr std::uintmax_t kMaxFileSize = 8u * 1024 * 1024;

// The candidate files under `root`, sorted element by element (each
// directory and file name in turn, byte order). A root that is a regular
// file (links followed) is returned alone, with no hidden-name or language
// test. Otherwise the directory is walked: depth-first when opts.recursive,
// never entering ".git", "__pycache__", "node_modules", ".venv", "build" or
// "target", nor (unless opts.hidden) names beginning with "."; linked
// directories are not entered, linked files count as files. Without
// opts.recursive only the direct entries are listed, with the same hidden
// test. Every file must pass lang_ok(file, opts.lang). Paths are `root` as
// given followed by the names below it, joined with "/".
// Never fails: a missing root gives an empty list, directories that deny
// access are passed over, and any other listing error ends the walk with
// what was found so far.
std::vector<std::filesystem::path> iter_files(const std::string& root,
                                              const Opts& opts);

// Whether `file` passes the language filter `lang`: true for an empty lang,
// "(any)" or a name not in LANGS; otherwise exactly when the file name's
// extension (from its last "." on, not counting a leading dot), lower-cased,
// is one of that language's extensions.
bool lang_ok(const std::filesystem::path& file, const std::string& lang);

// Reads the regular file `file` (links followed) whole into `out`, as raw
// bytes. Returns false for a file that cannot be opened or read, is not a
// regular file, is larger than kMaxFileSize, or holds a NUL byte (binary);
// `out` is unspecified then. `out`'s storage is reused across calls.
bool read_file(const std::filesystem::path& file, std::string& out);

}  // namespace torvane
