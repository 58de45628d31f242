#include "sys/spawn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sys/test_support.h"

namespace fs = std::filesystem;

namespace torvane {
namespace {

std::string sh() {
  std::string path, err;
  EXPECT_TRUE(find_program("sh", path, err)) << err;
  return path;
}

// Runs `script` with sh -c and collects every piece read_line() returns.
std::vector<std::string> pieces_of(const std::string& script,
                                   ChildOutput output, int* status) {
  Child child;
  std::string err;
  EXPECT_TRUE(child.start({sh(), "-c", script}, output, err)) << err;
  std::vector<std::string> out;
  std::string line;
  while (child.read_line(line)) out.push_back(line);
  *status = child.wait();
  return out;
}

TEST(FindProgram, SearchesPathForExecutableFilesOnly) {
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  fs::create_directory(tmp / "a");
  fs::create_directory(tmp / "b");
  testing::write_bytes(tmp / "a" / "tool", "not executable");
  fs::create_directory(tmp / "a" / "dir-tool");
  testing::write_bytes(tmp / "b" / "tool", "#!/bin/sh\n");
  fs::permissions(tmp / "b" / "tool", fs::perms::owner_all);
  fs::create_directory(tmp / "b" / "dir-tool");

  // What find_program gives: the path, or the error text.
  auto found = [](const std::string& name) {
    std::string path = "untouched", err;
    return find_program(name, path, err) ? path : "error: " + err;
  };
  const std::string a_tool = (tmp / "a" / "tool").string();
  const std::string b_tool = (tmp / "b" / "tool").string();
  {
    testing::ScopedEnv path("PATH",
                            (tmp / "a").string() + ":" + (tmp / "b").string());
    EXPECT_EQ(found("tool"), b_tool);
    EXPECT_EQ(found("dir-tool"), "error: dir-tool not found on PATH");
    EXPECT_EQ(found("no-such-tool"), "error: no-such-tool not found on PATH");
    EXPECT_EQ(found(""), "error:  not found on PATH");
  }

  // A name with a slash is checked as it stands.
  EXPECT_EQ(found(b_tool), b_tool);
  EXPECT_EQ(found(a_tool), "error: " + a_tool + " is not an executable file");
}

TEST(Child, PassesArgumentsUnchangedWithoutAShell) {
  // Characters a shell would act on arrive as they are.
  std::vector<std::string> args = {"a b", "$HOME", "\"q\"", "50%", "x&y;z",
                                   "*", "`id`", "tab\there", ""};
  std::vector<std::string> argv = {sh(), "-c",
                                   "for a in \"$@\"; do printf '[%s]\\n' "
                                   "\"$a\"; done",
                                   "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  Child child;
  std::string err;
  ASSERT_TRUE(child.start(argv, ChildOutput::kPipe, err)) << err;
  std::vector<std::string> got;
  std::string line;
  while (child.read_line(line)) got.push_back(line);
  EXPECT_EQ(child.wait(), 0);
  ASSERT_EQ(got.size(), args.size());
  for (size_t i = 0; i < args.size(); ++i)
    EXPECT_EQ(got[i], "[" + args[i] + "]\n");
}

TEST(Child, ReadsLinesInBoundedPieces) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> want;
  };
  const std::string big(kMaxLinePiece, 'x');
  const Case cases[] = {
      {"plain lines", "printf 'a\\nbb\\r\\n\\n'", {"a\n", "bb\r\n", "\n"}},
      {"last line without a line feed", "printf 'a\\nrest'", {"a\n", "rest"}},
      {"no output", "true", {}},
      {"exactly the limit, then its line feed",
       "head -c " + std::to_string(kMaxLinePiece) +
           " /dev/zero | tr '\\0' x; printf '\\nz\\n'",
       {big, "\n", "z\n"}},
      {"one byte below the limit keeps its line feed",
       "head -c " + std::to_string(kMaxLinePiece - 1) +
           " /dev/zero | tr '\\0' x; printf '\\n'",
       {std::string(kMaxLinePiece - 1, 'x') + "\n"}},
      {"a long line comes in pieces",
       "head -c " + std::to_string(2 * kMaxLinePiece + 3) +
           " /dev/zero | tr '\\0' x; printf '\\n'",
       {big, big, "xxx\n"}},
  };
  for (const Case& c : cases) {
    int status = -1;
    EXPECT_EQ(pieces_of(c.script, ChildOutput::kPipe, &status), c.want)
        << c.name;
    EXPECT_EQ(status, 0) << c.name;
  }
}

TEST(Child, ReportsExitStatusAndSignals) {
  int status = -1;
  pieces_of("exit 3", ChildOutput::kPipe, &status);
  EXPECT_EQ(status, 3);
  pieces_of("kill -TERM $$", ChildOutput::kPipe, &status);
  EXPECT_EQ(status, 128 + 15);

  Child child;
  std::string err;
  ASSERT_TRUE(child.start({sh(), "-c", "exit 7"}, ChildOutput::kInherit, err));
  std::string line;
  EXPECT_FALSE(child.read_line(line));  // no pipe
  EXPECT_EQ(child.wait(), 7);
  EXPECT_EQ(child.wait(), 7);
}

TEST(Child, MergesStandardErrorOnlyWhenAsked) {
  const std::string script = "echo out; echo err >&2";
  int status = -1;
  EXPECT_EQ(pieces_of(script, ChildOutput::kPipeWithStderr, &status),
            (std::vector<std::string>{"out\n", "err\n"}));
  EXPECT_EQ(pieces_of(script, ChildOutput::kPipe, &status),
            (std::vector<std::string>{"out\n"}));
}

TEST(Child, FailsToStartCleanly) {
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  testing::write_bytes(tmp / "plain", "not a program");
  const std::vector<std::vector<std::string>> bad = {
      {}, {(tmp / "missing").string()}, {(tmp / "plain").string()}};
  for (const auto& argv : bad) {
    Child child;
    std::string err;
    EXPECT_FALSE(child.start(argv, ChildOutput::kPipe, err));
    EXPECT_FALSE(err.empty());
    std::string line;
    EXPECT_FALSE(child.read_line(line));
    EXPECT_EQ(child.wait(), -1);
  }
  Child twice;
  std::string err;
  ASSERT_TRUE(twice.start({sh(), "-c", "true"}, ChildOutput::kInherit, err));
  EXPECT_FALSE(twice.start({sh(), "-c", "true"}, ChildOutput::kInherit, err));
}

TEST(Child, UnreadOutputDoesNotHangTheWait) {
  // Far more output than a pipe holds; wait() closes the pipe first.
  Child child;
  std::string err;
  ASSERT_TRUE(child.start({sh(), "-c", "yes | head -c 10000000"},
                          ChildOutput::kPipe, err));
  EXPECT_NE(child.wait(), -1);
}

// A child that writes two lines at once and then stays quiet for a long
// time: the cancelled read stops waiting, the lines already read come out
// first, and kill() ends the child, which wait() then reaps.
TEST(ChildCancel, ACancelledReadStopsWaitingAndKillEndsTheChild) {
  Child child;
  std::string err;
  ASSERT_TRUE(child.start({sh(), "-c", "printf 'a\\nb\\n'; exec sleep 60"},
                          ChildOutput::kPipe, err))
      << err;
  std::atomic<bool> cancel{false};
  std::string line;
  ASSERT_TRUE(child.read_line(line, &cancel));
  EXPECT_EQ(line, "a\n");
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel = true;
  });
  // "b" came with "a" and is handed out; the next read waits until the
  // flag is set.
  ASSERT_TRUE(child.read_line(line, &cancel));
  EXPECT_EQ(line, "b\n");
  EXPECT_FALSE(child.read_line(line, &cancel));
  canceller.join();
  EXPECT_EQ(line, "");
  EXPECT_TRUE(child.cancelled());
  child.kill();
  EXPECT_EQ(child.wait(), 128 + 9);  // SIGKILL, not the end of the sleep
  child.kill();                      // reaped: nothing
  EXPECT_EQ(child.wait(), 128 + 9);
}

TEST(ChildCancel, AFlagThatStaysClearChangesNothing) {
  Child child;
  std::string err;
  ASSERT_TRUE(child.start({sh(), "-c", "echo one; sleep 0.1; echo two"},
                          ChildOutput::kPipe, err))
      << err;
  std::atomic<bool> cancel{false};
  std::string line, all;
  while (child.read_line(line, &cancel)) all += line;
  EXPECT_EQ(all, "one\ntwo\n");
  EXPECT_FALSE(child.cancelled());
  EXPECT_EQ(child.wait(), 0);
}

TEST(ChildCancel, KillWithoutAChildDoesNothing) {
  Child child;
  child.kill();
  EXPECT_EQ(child.wait(), -1);
}

// Polls `done` every 10 ms for at most five seconds; returns its last value.
template <typename F>
bool within_five_seconds(F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// Reads with read_ready() until `want` has come, the output ends or five
// seconds pass; returns what came.
std::string read_until(Child& child, const std::string& want) {
  std::string out;
  within_five_seconds([&] {
    const Ready r = child.read_ready(out);
    return r == Ready::kEnd || out.find(want) != std::string::npos;
  });
  return out;
}

TEST(ChildReady, ReadsWhatIsThereWithoutWaiting) {
  Child child;
  std::string err;
  ASSERT_TRUE(child.start({sh(), "-c", "echo one; exec sleep 60"},
                          ChildOutput::kPipe, err))
      << err;
  ASSERT_NE(child.ready_fd(), -1);
  EXPECT_EQ(read_until(child, "one\n"), "one\n");
  std::string more;
  EXPECT_EQ(child.read_ready(more), Ready::kNothing);  // the sleep
  int status = -1;
  EXPECT_FALSE(child.try_wait(status));
  child.kill();
  EXPECT_TRUE(within_five_seconds([&] { return child.try_wait(status); }));
  EXPECT_EQ(status, 128 + 9);
  EXPECT_EQ(child.read_ready(more), Ready::kEnd);
  EXPECT_EQ(more, "");
  EXPECT_EQ(child.wait(), 128 + 9);
}

// A child in a group of its own and the processes it started, one of them
// deaf to SIGTERM: the request ends the others, the kill ends the rest,
// and the group is empty once the child is reaped.
TEST(ChildGroup, StopGroupEndsEveryProcessOfTheGroup) {
  Child child;
  child.own_group();
  std::string err;
  ASSERT_TRUE(child.start(
      {sh(), "-c",
       "sleep 60 & (trap '' TERM; echo deaf; sleep 60) & wait; wait"},
      ChildOutput::kPipe, err))
      << err;
  EXPECT_EQ(read_until(child, "deaf\n"), "deaf\n");
  EXPECT_TRUE(child.group_running());
  child.stop_group(false);
  int status = -1;
  EXPECT_TRUE(within_five_seconds([&] { return child.try_wait(status); }));
  EXPECT_EQ(status, 128 + 15);
  // The deaf one still holds the pipe and keeps the group.
  std::string out;
  EXPECT_EQ(child.read_ready(out), Ready::kNothing);
  EXPECT_TRUE(child.group_running());
  child.stop_group(true);
  EXPECT_EQ(read_until(child, "never"), "");  // the end of the output
  EXPECT_TRUE(within_five_seconds([&] { return !child.group_running(); }));
  EXPECT_EQ(child.wait(), 128 + 15);
}

}  // namespace
}  // namespace torvane
