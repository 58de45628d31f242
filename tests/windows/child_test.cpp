// Child processes on Windows, against the stand-in py.exe: the arguments
// reach it unchanged through the quoting of its command line, its output
// and exit status come back, and a cancelled child is killed.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "sys/python_script.h"
#include "sys/spawn.h"

namespace torvane {
namespace {

// The loop variable is unsigned so that a byte such as 0xC3 prints as "c3" and is not
// sign-extended.
std::string hex(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char h[3];
    std::snprintf(h, sizeof h, "%02x", c);
    out += h;
  }
  return out;
}

void set_env(const char* name, const std::string& value) {
  _putenv_s(name, value.c_str());  // "" unsets it
}

// Writes `text` as the test's script; a failure ends the test.
void write_script(PythonScript& script, const std::string& text) {
  std::string err;
  ASSERT_TRUE(script.create(text, "torvane-child-", "s.py", err)) << err;
}

// Runs `script` with `args`; returns every line it printed.
std::vector<std::string> run(const PythonScript& script,
                             const std::vector<std::string>& options,
                             const std::vector<std::string>& args,
                             int* status) {
  Child child;
  std::string err;
  // ASSERT_TRUE works only in a void function, so a failed start is recorded here and the function
  // goes on.
  EXPECT_TRUE(script.start(child, ChildOutput::kPipe, options, args, err))
      << err;
  // All output is read before wait(): a child blocked on a full pipe would never exit.
  std::vector<std::string> lines;
  std::string line;
  while (child.read_line(line)) lines.push_back(line);
  *status = child.wait();
  return lines;
}

TEST(WindowsChild, ArgumentsReachTheLauncherUnchanged) {
  PythonScript script;
  ASSERT_NO_FATAL_FAILURE(write_script(script, "print('x')\n"));
  set_env("STANDIN_LINES", "");
  set_env("STANDIN_STATUS", "");
  const std::vector<std::string> args = {
      "plain",
      "with space",
      "a \"quoted\" word",
      "\"",
      "trailing\\",
      "two trailing\\\\",
      "back\\\"slash",
      "a&b|c%PATH%^!<>",
      "",
      "d\xc3\xa9j\xc3\xa0 \xe2\x82\xac \xf0\x9f\x98\x80",
      "tab\there",
  };
  int status = -1;
  const std::vector<std::string> lines = run(script, {"-u"}, args, &status);
  EXPECT_EQ(status, 0);
  std::vector<std::string> want = {"-3", "-I", "-u", script.path()};
  want.insert(want.end(), args.begin(), args.end());
  ASSERT_EQ(lines.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(lines[i], "ARG\t" + hex(want[i]) + "\n") << "argument " << i;
}

TEST(WindowsChild, OutputLinesAndStatusComeBack) {
  PythonScript script;
  ASSERT_NO_FATAL_FAILURE(write_script(script, ""));
  const struct {
    const char* status;
    int want;
  } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"255", 255}};
  for (const auto& c : cases) {
    set_env("STANDIN_LINES", "PROGRESS\t1\t2|END\t0");
    set_env("STANDIN_STATUS", c.status);
    int status = -1;
    const std::vector<std::string> lines = run(script, {}, {}, &status);
    EXPECT_EQ(status, c.want);
    ASSERT_EQ(lines.size(), 5u);  // -3, -I, the script, then the two lines
    EXPECT_EQ(lines[3], "PROGRESS\t1\t2\n");
    EXPECT_EQ(lines[4], "END\t0\n");
  }
  set_env("STANDIN_LINES", "");
  set_env("STANDIN_STATUS", "");
}

TEST(WindowsChild, ACancelledChildIsKilled) {
  PythonScript script;
  ASSERT_NO_FATAL_FAILURE(write_script(script, ""));
  set_env("STANDIN_HANG", "1");
  Child child;
  std::string err;
  ASSERT_TRUE(script.start(child, ChildOutput::kPipe, {}, {}, err)) << err;
  set_env("STANDIN_HANG", "");
  std::atomic<bool> cancel{false};
  std::string line;
  ASSERT_TRUE(child.read_line(line, &cancel));  // the child runs
  cancel = true;
  while (child.read_line(line, &cancel)) {
  }
  EXPECT_TRUE(child.cancelled());
  child.kill();
  EXPECT_EQ(child.wait(), 128 + 9);
}

// A child in a job of its own, read without waiting: its first lines come
// while it runs, stop_group() ends the job, and the end of the output and
// the status follow.
TEST(WindowsChild, AGroupIsReadWithoutWaitingAndStoppedWhole) {
  PythonScript script;
  ASSERT_NO_FATAL_FAILURE(write_script(script, ""));
  set_env("STANDIN_HANG", "1");
  Child child;
  child.own_group();
  std::string err;
  ASSERT_TRUE(script.start(child, ChildOutput::kPipe, {}, {}, err)) << err;
  set_env("STANDIN_HANG", "");
  EXPECT_EQ(child.ready_fd(), -1);
  const auto within = [](auto done) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) Sleep(10);
    return done();
  };
  std::string out;
  EXPECT_TRUE(within([&] {
    child.read_ready(out);
    return out.find("ARG\t") != std::string::npos;  // a line came
  }));
  int status = -1;
  EXPECT_FALSE(child.try_wait(status));
  EXPECT_TRUE(child.group_running());
  child.stop_group(false);
  EXPECT_TRUE(within([&] { return child.try_wait(status); }));
  EXPECT_EQ(status, 128 + 9);
  EXPECT_TRUE(within([&] { return child.read_ready(out) == Ready::kEnd; }));
  EXPECT_FALSE(child.group_running());
  EXPECT_EQ(child.wait(), 128 + 9);
}

TEST(WindowsChild, MissingLauncherIsReported) {
  PythonScript script;
  ASSERT_NO_FATAL_FAILURE(write_script(script, ""));
  char old[32768];
  const DWORD n = GetEnvironmentVariableA("PATH", old, sizeof old);
  set_env("PATH", "C:\\nowhere");
  Child child;
  std::string err;
  EXPECT_FALSE(script.start(child, ChildOutput::kPipe, {}, {}, err));
  EXPECT_EQ(err, "Python 3 is needed for archives (py -3 was not found)");
  set_env("PATH", std::string(old, n));
}

}  // namespace
}  // namespace torvane
