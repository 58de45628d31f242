// Which files a search looks at, and how each is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/file_stamp.h"
#include "engine/match/opts.h"

namespace torvane {

// Files are read whole; anything larger than this many bytes is skipped.
constexpr std::uintmax_t kMaxFileSize = 8u * 1024 * 1024;

// Whether `content` is text as every read of the engine takes it: it holds
// no NUL byte. A file that fails this is binary and is never searched nor
// rewritten.
bool is_text(std::string_view content);

// The candidate files under `root`, sorted element by element (each
// directory and file name in turn, byte order). A root that is a regular
// file (links followed) is returned alone, with no hidden-name or language
// test. Otherwise the directory is walked: depth-first when opts.recursive,
// never entering ".git", "__pycache__", "node_modules", ".venv", "build" or
// "target", a backup directory (kBackupDirPrefix, even with opts.hidden),
// nor (unless opts.hidden) names beginning with "."; linked
// directories are not entered, linked files count as files. Without
// opts.recursive only the direct entries are listed, with the same hidden
// test. Every file must pass lang_ok(file, opts.lang), and every entry
// opts.filter (when set; see path_filter.h), whose warnings go to `warn`. Paths are `root` as
// given followed by the names below it, joined with "/" ("\\" on Windows).
// Never fails: a missing root gives an empty list, directories that deny
// access are passed over, a directory whose path is too long for the system
// is passed over and named to `warn` ("DIR: File name too long; not
// searched", DIR as printable_name shows it), and any other listing error
// ends the walk with what was found so far.
using WalkWarning = std::function<void(const std::string& message)>;
std::vector<std::filesystem::path> iter_files(const std::string& root,
                                              const Opts& opts,
                                              const WalkWarning& warn = {});

// Called with each file's path; returns false to end the walk.
using FileVisitor = std::function<bool(const std::string& path)>;

// Visits the files iter_files(root, opts) lists, in the same order, while
// the walk finds them, without building the list. `visit` and `warn` are
// called on the calling thread, in walk order; the directories are listed
// ahead of them on search_threads(opts.threads) - 1 helper threads (see walk_ahead.h),
// so a directory may be read before the files ahead of it are visited.
// Ends early when `visit` returns false. The path text is valid during the
// call only.
void walk_files(const std::string& root, const Opts& opts,
                const FileVisitor& visit, const WalkWarning& warn = {});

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

// Storage for reading one file after another under read_file's rules,
// without the cost of clearing memory that the file's bytes overwrite
// anyway. The storage only grows (to kMaxFileSize + 1 bytes at most) and is
// kept between reads. Loops over many files should prefer it to read_file.
class FileBuffer {
 public:
  FileBuffer() = default;
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;

  // Reads `file` whole, refusing exactly what read_file refuses. Returns
  // its bytes as a view into this buffer, valid until the next read() or
  // the buffer's end; std::nullopt for a refused file. `stamp`, when given,
  // receives the stamp of the file that was read, as it was opened.
  std::optional<std::string_view> read(const std::string& file,
                                       FileStamp* stamp = nullptr);
  std::optional<std::string_view> read(const std::filesystem::path& file,
                                       FileStamp* stamp = nullptr);

 private:
  // Storage for at least `want` bytes whose first `keep` bytes are those
  // held now.
  char* reserve(std::size_t want, std::size_t keep);

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
};

}  // namespace torvane
