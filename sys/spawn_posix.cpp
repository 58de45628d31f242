// The POSIX half of spawn.h: posix_spawn, a pipe and waitpid.
#include "sys/spawn.h"
#include "sys/spawn_os.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace torvane {

namespace {

// What wait() reports for a waitpid() status.
int exit_status(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

#ifdef __linux__
// Starts `args[0]` as posix_spawn would with the same descriptors and group
// (`out` onto the standard output, and the standard error too with
// `with_stderr`; `pass_fd` kept open), sent SIGTERM when the calling thread
// ends. Between fork and exec the child makes only async-signal-safe calls.
// Returns 0 with `pid` set, or the errno why it could not start.
int spawn_dying_with_parent(char* const* args, int out, bool with_stderr,
                            int pass_fd, bool own_group, pid_t& pid) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t parent = getpid();
  pid = fork();
  if (pid < 0) {
    const int e = errno;
    close(report[0]);
    close(report[1]);
    return e;
  }
  if (pid == 0) {
    bool ok = !own_group || setpgid(0, 0) == 0;
    if (ok && out != -1)
      ok = dup2(out, 1) == 1 && (!with_stderr || dup2(out, 2) == 2);
    if (ok && pass_fd != -1) ok = fcntl(pass_fd, F_SETFD, 0) == 0;
    ok = ok && prctl(PR_SET_PDEATHSIG, SIGTERM) == 0;
    // The parent may have gone before the request was made.
    if (ok && getppid() != parent) _exit(128 + SIGTERM);
    if (ok) execve(args[0], args, environ);
    const int e = errno;
    ssize_t n = write(report[1], &e, sizeof e);
    (void)n;
    _exit(127);
  }
  close(report[1]);
  int e = 0;
  ssize_t n;
  do {
    n = read(report[0], &e, sizeof e);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof e)) {
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return e;
  }
  return 0;
}
#endif

}  // namespace

bool is_program_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

std::string program_search_path() {
  const char* env = std::getenv("PATH");
  return env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
}

std::string program_extensions(const std::string&) { return ""; }

// An empty element means the working directory.
std::string program_in_dir(const std::string& dir, const std::string& name) {
  return (dir.empty() ? "." : dir) + "/" + name;
}

bool Child::start(const std::vector<std::string>& argv, ChildOutput output,
                  std::string& err, int pass_fd) {
  if (argv.empty()) {
    err = "no program to start";
    return false;
  }
  if (pid_ != -1 || waited_) {
    err = "child already started";
    return false;
  }
  int fds[2] = {-1, -1};
  if (output != ChildOutput::kInherit && pipe2(fds, O_CLOEXEC) != 0) {
    err = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != ChildOutput::kInherit) {
    // dup2 clears close-on-exec on the copy; both originals close at exec.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (output == ChildOutput::kPipeWithStderr)
      posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  }
  // A dup2 onto itself clears close-on-exec in the child alone.
  if (pass_fd != -1) posix_spawn_file_actions_adddup2(&actions, pass_fd, pass_fd);
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawnattr_t attrs;
  posix_spawnattr_init(&attrs);
  if (own_group_) {
    posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attrs, 0);  // a group of its own
  }
  pid_t pid = -1;
#ifdef __linux__
  const int rc =
      die_with_parent_
          ? spawn_dying_with_parent(args.data(), fds[1],
                                    output == ChildOutput::kPipeWithStderr,
                                    pass_fd, own_group_, pid)
          : posix_spawn(&pid, args[0], &actions, &attrs, args.data(), environ);
#else
  const int rc =
      posix_spawn(&pid, args[0], &actions, &attrs, args.data(), environ);
#endif
  posix_spawnattr_destroy(&attrs);
  posix_spawn_file_actions_destroy(&actions);
  if (fds[1] != -1) close(fds[1]);
  if (rc != 0) {
    if (fds[0] != -1) close(fds[0]);
    err = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  pid_ = pid;
  if (own_group_) group_ = pid;
  fd_ = fds[0];
  return true;
}

Ready Child::read_ready(std::string& out) {
  if (fd_ == -1 || eof_) return Ready::kEnd;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return Ready::kNothing;  // EINTR: next time
  char chunk[65536];
  const ssize_t n = read(fd_, chunk, sizeof chunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Ready::kNothing;
  if (n <= 0) {
    eof_ = true;
    return Ready::kEnd;
  }
  out.append(chunk, static_cast<std::size_t>(n));
  return Ready::kData;
}

int Child::ready_fd() const { return eof_ ? -1 : fd_; }

void Child::stop_group(bool kill) {
  if (group_running()) ::killpg(group_, kill ? SIGKILL : SIGTERM);
}

bool Child::group_running() const {
  return group_ != -1 && (::killpg(group_, 0) == 0 || errno == EPERM);
}

bool Child::try_wait(int& status) {
  if (waited_) {
    status = status_;
    return true;
  }
  if (pid_ == -1) return false;
  int raw = 0;
  const pid_t got = waitpid(pid_, &raw, WNOHANG);
  if (got == 0 || (got < 0 && errno == EINTR)) return false;
  waited_ = true;
  pid_ = -1;
  status_ = got < 0 ? -1 : exit_status(raw);
  status = status_;
  return true;
}

Child::Fill Child::fill(const std::atomic<bool>* cancel) {
  if (fd_ == -1 || eof_) return Fill::kEnd;
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  char chunk[65536];
  while (true) {
    if (cancel != nullptr) {
      if (cancel->load()) {
        cancelled_ = true;
        return Fill::kCancelled;
      }
      pollfd p{fd_, POLLIN, 0};
      const int ready = poll(&p, 1, kCancelPollMs);
      if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    }
    ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      eof_ = true;
      return Fill::kEnd;
    }
    buf_.append(chunk, static_cast<std::size_t>(n));
    return Fill::kData;
  }
}

void Child::kill() {
  if (pid_ != -1 && !waited_) ::kill(pid_, SIGKILL);
}

void Child::terminate() {
  if (pid_ != -1 && !waited_) ::kill(pid_, SIGTERM);
}

int Child::wait() {
  if (fd_ != -1) {
    close(fd_);
    fd_ = -1;
  }
  if (waited_) return status_;
  if (pid_ == -1) return -1;
  waited_ = true;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, 0);
  } while (got < 0 && errno == EINTR);
  pid_ = -1;
  status_ = got < 0 ? -1 : exit_status(status);
  return status_;
}

}  // namespace torvane
