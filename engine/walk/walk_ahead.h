// Lists the directories of a depth-first walk ahead of it, on helper
// threads. The walk itself stays on the caller's thread and takes each
// directory's listing in its own order, so what it visits, and in what
// order, is exactly what one thread listing each directory when it gets
// there would visit; only the listing is done earlier, elsewhere.
//
// The helpers list every directory that a listing names, nearest the
// walk's own position first (the last one found is listed first, and a
// directory's subdirectories are queued first to last), and stop listing
// while the listings not yet released hold `room` entries or more
// (kHeldEntries by default), or while `dir_room` directories (kHeldDirs)
// are listed and not yet taken by the walk: each may hold its directory
// open.
// A listing the walk needs that no helper has begun, the caller's thread
// makes itself, so the walk never waits for a directory that is not being
// listed. With no helpers every listing is made that way, when needed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace torvane {

class HeldDir;  // files.h

// What the walk does in one directory: the files to visit and the
// directories to enter, in the order the walk takes them.
struct DirListing {
  struct Entry {
    std::string name;
    bool dir = false;   // a directory to enter; else a file to visit
    bool link = false;  // a file listed as a link to a regular file
  };
  std::vector<Entry> entries;
  std::shared_ptr<const HeldDir> held;  // what its files are opened from
  bool ok = true;       // false: the walk ends after these entries
  std::string warning;  // for the walk to pass on when it gets here
};

class WalkAhead {
 public:
  static constexpr size_t kHeldEntries = size_t{1} << 16;
  static constexpr size_t kHeldDirs = 64;

  // Lists the directory at a path; runs on any thread.
  using ListDir = std::function<DirListing(const std::string& path)>;
  // The path of the entry `name` of the directory at `dir`.
  using JoinPath =
      std::function<std::string(const std::string& dir, const std::string& name)>;

  class Dir;

  // Starts `helpers` threads (none when 0 or less) and queues `root`'s
  // listing.
  WalkAhead(int helpers, ListDir list, JoinPath join, const std::string& root,
            size_t room = kHeldEntries, size_t dir_room = kHeldDirs);
  // Stops the helpers; listings in progress are finished and dropped.
  ~WalkAhead();
  WalkAhead(const WalkAhead&) = delete;
  WalkAhead& operator=(const WalkAhead&) = delete;

  Dir& root() { return *root_; }

  // The listing of `dir`, waiting for it or making it. Its k-th directory
  // entry is subdir(dir, k). Call once per directory, on the caller's
  // thread, and release(dir) when done with it and its subdirectories.
  DirListing& take(Dir& dir);
  Dir& subdir(Dir& dir, size_t k);
  void release(Dir& dir);

 private:
  enum class State { kQueued, kListing, kListed };

  void list(Dir& dir);    // without the lock
  void publish(Dir& dir);  // with the lock: `dir` is listed
  void run();
  // Wakes up to `n` waiting helpers, for `n` directories newly queued.
  void wake_helpers(size_t n);

  ListDir list_;
  JoinPath join_;
  std::unique_ptr<Dir> root_;
  std::mutex mutex_;
  std::condition_variable work_ready_;    // helpers wait for work and room
  std::condition_variable listing_done_;  // the caller waits for a listing
  std::vector<Dir*> stack_;               // queued directories, next on top
  const size_t room_;
  const size_t dir_room_;
  const size_t helper_count_;  // helpers_.size(), known before they start
  size_t held_ = 0;   // entries of the listings not released
  size_t ahead_ = 0;  // directories listed by helpers and not yet taken
  bool stopped_ = false;
  Dir* awaited_ = nullptr;  // the directory the caller waits for
  std::vector<std::thread> helpers_;
};

class WalkAhead::Dir {
 public:
  explicit Dir(std::string path) : path_(std::move(path)) {}

 private:
  friend class WalkAhead;
  const std::string path_;
  State state_ = State::kQueued;
  DirListing listing_;
  std::vector<std::unique_ptr<Dir>> subdirs_;  // one per directory entry
};

}  // namespace torvane
