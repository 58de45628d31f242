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
#include <utility>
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

// A directory of the walk as its files are opened: on POSIX its descriptor,
// held open while any file listed in it is still to be read, so that each
// file is opened relative to it and never through a link that took the
// directory's place after it was listed; on Windows the real path of the
// walk's root, which every file opened below it must lie in. Shared by the
// walk's listing and every WalkFile of the directory; the last one to go
// closes it.
class HeldDir;

// A file found by the walk (or named alone): its path as the walk spells it,
// and how to open it.
struct WalkFile {
  WalkFile() = default;
  // A file opened by its path alone, links followed.
  WalkFile(std::string p) : path(std::move(p)) {}

  std::string path;
  // The directory it is listed in; null for a file opened by its path.
  std::shared_ptr<const HeldDir> dir;
  // The file's name in `dir`: path.substr(name_at).
  std::size_t name_at = 0;
  // Listed as a link to a regular file, which is followed when opened.
  bool link = false;
};

// Called with each file the walk finds; returns false to end the walk.
using FileVisitor = std::function<bool(const WalkFile& file)>;

// Visits the files iter_files(root, opts) lists, in the same order, while
// the walk finds them, without building the list. `visit` and `warn` are
// called on the calling thread, in walk order; the directories are listed
// ahead of them on search_threads(opts.threads) - 1 helper threads (see walk_ahead.h),
// so a directory may be read before the files ahead of it are visited.
// Ends early when `visit` returns false. The file is valid during the call
// only; a copy keeps its directory held.
//
// Held directories are bounded: the helpers list ahead no more than a
// quarter of held_dirs_room() directories, a directory with no file to
// visit is not held at all, and the walk lets go of a directory once its
// last file has been visited, so that what stays held past the walk's own
// position is what copies of its files hold (at most the rest of
// held_dirs_room() in an OrderedFiles, see ordered_files.h).
void walk_files(const std::string& root, const Opts& opts,
                const FileVisitor& visit, const WalkWarning& warn = {});

// How many directories a walk and the consumer of its files may hold open
// at once: on POSIX half the descriptors the process may open (after the
// soft limit is raised to the hard one, once), less a reserve, between 64
// and 16384; on Windows, where no directory is held, 16384.
std::size_t held_dirs_room();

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
  //
  // A file listed by the walk is opened relative to its held directory,
  // never following a link in its place unless it was listed as one; no
  // size is asked before the read (unless `stamp` is wanted): the buffer
  // takes up to kMaxFileSize + 1 bytes and a file that fills them is
  // refused as too large. A read that returns fewer bytes than asked for
  // is the file's end.
  std::optional<std::string_view> read(const WalkFile& file,
                                       FileStamp* stamp = nullptr);
  std::optional<std::string_view> read(const std::string& file,
                                       FileStamp* stamp = nullptr);
  std::optional<std::string_view> read(const std::filesystem::path& file,
                                       FileStamp* stamp = nullptr);

 private:
  // Storage for at least `want` bytes whose first `keep` bytes are those
  // held now. `capacity()` then tells how many bytes it has.
  char* reserve(std::size_t want, std::size_t keep);
  std::size_t capacity() const { return capacity_; }

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
};

}  // namespace torvane
