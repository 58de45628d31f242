// Child processes started directly from an argument vector (posix_spawn;
// CreateProcessW on Windows), never through a shell, optionally with their standard output on a pipe
// that is read in bounded lines.
#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace torvane {

// Finds `name` the way a shell would run it: a name holding a "/" is taken
// as it is; otherwise the first directory of $PATH (an empty element means
// the working directory) that holds a regular, executable file of that
// name. On Windows a name holding "/" or "\\" is taken as it is, the
// elements of PATH are separated by ";", and a name without an extension
// is looked for with each extension of PATHEXT (".COM;.EXE" when unset). Returns true with `path` set to that file's path; otherwise false
// with `err` set ("NAME not found on PATH", or "NAME is not an executable
// file" for a name holding a "/").
bool find_program(const std::string& name, std::string& path,
                  std::string& err);

// Where the child's standard output (and error) go.
enum class ChildOutput {
  kInherit,         // both stay this process's own streams
  kPipe,            // standard output on the pipe; standard error inherited
  kPipeWithStderr,  // standard output and standard error on the same pipe
};

// The longest piece that read_line() returns, in bytes, line feed included.
constexpr std::size_t kMaxLinePiece = 65536;

// How often a read given a cancel flag looks at it while no output comes,
// in milliseconds.
constexpr int kCancelPollMs = 20;

// What read_ready() found.
enum class Ready {
  kData,     // bytes were appended
  kNothing,  // no output is waiting now
  kEnd,      // the output has ended (or there is no pipe)
};

// One child process. Not copyable; destroying a started child that was not
// waited for closes the pipe and waits for it.
class Child {
 public:
  Child() = default;
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Starts the program at `argv[0]` (a path: use find_program() first) with
  // `argv` as its arguments, exactly as given, and this process's
  // environment. On Windows, where a child gets one command line, each
  // argument is put in double quotes by the C runtime's rules (a double
  // quote, and the backslashes in front of one or of the closing quote,
  // escaped with a backslash each), and the child inherits nothing but its
  // three standard handles; started from a process without a console (a
  // window program), it gets no console window. On POSIX the child also
  // inherits the descriptor `pass_fd` (when not -1) under the same number,
  // while this process's copy stays close-on-exec, so that children other
  // threads start meanwhile do not get it. Returns false
  // with `err` set when it cannot be started (also for an empty `argv`, or
  // when already started).
  bool start(const std::vector<std::string>& argv, ChildOutput output,
             std::string& err, int pass_fd = -1);

  // Makes the next start() put the child at the head of a group of its
  // own, which every process it starts joins: a POSIX process group (the
  // child's own process id), or on Windows a job object. stop_group() then
  // ends them all, whoever has become their parent.
  void own_group() { own_group_ = true; }

  // Makes the next start() tie the child's life to this process's: on
  // Linux the child is sent SIGTERM once the thread that started it ends
  // (PR_SET_PDEATHSIG; a child whose parent is gone before that is set
  // ends at once), so the thread must outlive the child: the main thread,
  // or the thread that waits for the child to end; on Windows the child is
  // put in a job of its own (own_group()), which ends with this process's
  // last handle. Elsewhere it does nothing.
  void die_with_parent() { die_with_parent_ = true; }

  // With a pipe: appends the output waiting now, up to 64 KiB, to `out`,
  // without waiting for more. Not to be mixed with read_line().
  Ready read_ready(std::string& out);

  // The descriptor that becomes readable when output or its end is
  // waiting (POSIX, for poll()); -1 without a pipe or on Windows.
  int ready_fd() const;

  // For a child started with own_group(): asks every process of its group
  // to end (SIGTERM), or with `kill` ends them (SIGKILL); on Windows the
  // job's processes are terminated either way. Nothing once the child has
  // been waited for and the group has emptied.
  void stop_group(bool kill);

  // Whether a process of the child's group is still running (POSIX: the
  // child itself while not waited for, zombie or not, counts).
  bool group_running() const;

  // Reaps the child when it has ended, without waiting: true with the
  // status wait() gives (and later calls of wait() give it too); false
  // while it runs. The pipe stays open: what others of the group still
  // write can be read to its end.
  bool try_wait(int& status);

  // With a pipe: reads the next piece of output into `line`: the bytes up
  // to and including the next line feed, or kMaxLinePiece bytes when the
  // line is longer (the rest comes as further pieces), or the last bytes
  // before the end of the output. Returns false, with `line` empty, at the
  // end of the output (or without a pipe).
  //
  // With `cancel`, a read that has to wait for output looks at the flag
  // every kCancelPollMs and, once it is set, returns false with `line`
  // empty and cancelled() true; output already buffered is still handed
  // out first. The child goes on running: kill() stops it.
  bool read_line(std::string& line, const std::atomic<bool>* cancel = nullptr);

  // Whether a read gave up because its cancel flag was set.
  bool cancelled() const { return cancelled_; }

  // Ends a started child that was not waited for with SIGKILL (on Windows
  // TerminateProcess, with the status 128 + 9 a SIGKILL gives); wait()
  // then reaps it. Since only wait() and try_wait() reap, the process id
  // cannot have been reused by then. Nothing for a child that was not
  // started or already waited for.
  void kill();

  // Asks a started child that was not waited for to end (SIGTERM), so that
  // it may finish what it must not leave half done; on Windows, which has
  // no such request, the same as kill(). Nothing for a child that was not
  // started or already waited for.
  void terminate();

  // Closes the pipe, if any, and waits for the child to end (on Windows,
  // with own_group(), then ends what is left of its job). Returns its
  // exit status (0-255), 128 + the signal number when a signal ended it, or
  // -1 when no child was started or waiting failed. Later calls return the
  // same value.
  int wait();

 private:
  enum class Fill { kData, kEnd, kCancelled };
  Fill fill(const std::atomic<bool>* cancel);

  bool own_group_ = false;
  bool die_with_parent_ = false;
#ifdef _WIN32
  void* process_ = nullptr;  // HANDLE
  void* pipe_ = nullptr;     // HANDLE, the reading end
  void* job_ = nullptr;      // HANDLE of the job object, with own_group()
  int reap();                // waits for the process alone
#else
  pid_t pid_ = -1;
  pid_t group_ = -1;  // the process group, with own_group()
  int fd_ = -1;
#endif
  int status_ = -1;
  bool waited_ = false;
  std::string buf_;
  std::size_t pos_ = 0;
  bool eof_ = false;
  bool cancelled_ = false;
};

}  // namespace torvane
