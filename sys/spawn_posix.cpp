// The POSIX half of spawn.h: posix_spawn, a pipe and waitpid.
#include "sys/spawn.h"
#include "sys/spawn_os.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace torvane {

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
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (fds[1] != -1) close(fds[1]);
  if (rc != 0) {
    if (fds[0] != -1) close(fds[0]);
    err = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  pid_ = pid;
  fd_ = fds[0];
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
  if (waited_) return status_;
  if (fd_ != -1) {
    close(fd_);
    fd_ = -1;
  }
  if (pid_ == -1) return -1;
  waited_ = true;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, 0);
  } while (got < 0 && errno == EINTR);
  pid_ = -1;
  if (got < 0)
    status_ = -1;
  else if (WIFEXITED(status))
    status_ = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    status_ = 128 + WTERMSIG(status);
  else
    status_ = -1;
  return status_;
}

}  // namespace torvane
