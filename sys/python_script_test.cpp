#include "sys/python_script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

#include "sys/test_support.h"

namespace fs = std::filesystem;

namespace torvane {
namespace {

using Lines = std::vector<std::string>;

// A stand-in python3, first on PATH, that prints each of its arguments
// followed by a NUL, and one line on standard error.
class StandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    for (const char* dir : {"bin", "root"}) fs::create_directory(tmp_ / dir);
    testing::write_bytes(tmp_ / "bin" / "python3",
                         "#!/bin/sh\nprintf '%s\\0' \"$@\"\necho oops >&2\n");
    fs::permissions(tmp_ / "bin" / "python3", fs::perms::owner_all);
  }

  // Runs the script through the stand-in and returns its arguments.
  Lines run(const PythonScript& script, ChildOutput output,
            const Lines& options, const Lines& args) {
    testing::ScopedEnv path("PATH", (tmp_ / "bin").string() + ":/bin");
    Child child;
    std::string err, piece, out;
    EXPECT_TRUE(script.start(child, output, options, args, err)) << err;
    while (child.read_line(piece)) out += piece;
    EXPECT_EQ(child.wait(), 0);
    Lines argv;
    std::size_t start = 0;
    for (std::size_t nul; (nul = out.find('\0', start)) != std::string::npos;
         start = nul + 1)
      argv.push_back(out.substr(start, nul - start));
    argv.push_back(out.substr(start));  // what followed the last NUL
    return argv;
  }

  testing::TempDir tmp_;
};

// The script is read from the file it was written through, which is gone
// from the temporary directory before anything runs: no end of this process
// leaves it behind.
TEST_F(StandIn, WritesThePrivateScriptAndLeavesNothingBehind) {
  const std::string text("#!/usr/bin/env python3\r\nx = b'\0'\n", 31);
  testing::write_bytes(tmp_ / "bin" / "python3",
                       "#!/bin/sh\nstat -L -c %a \"$2\"\ncat \"$2\"\n");
  PythonScript script;
  std::string made_err;
  ASSERT_TRUE(script.create(text, "run-", "core-XXXXXX.py", made_err,
                            (tmp_ / "root").string()))
      << made_err;
  const fs::path file = script.path();
  const fs::path dir = file.parent_path();
  EXPECT_EQ(dir.parent_path(), tmp_ / "root");
  const std::string dir_name = dir.filename().string();
  ASSERT_EQ(dir_name.size(), 10u);
  EXPECT_EQ(dir_name.rfind("run-", 0), 0u);
  // The placeholder takes the directory's unique characters.
  EXPECT_EQ(file.filename().string(), "core-" + dir_name.substr(4) + ".py");
  EXPECT_TRUE(fs::is_empty(tmp_ / "root"));
  // Each run reads the whole text, from a file only its owner may read.
  testing::ScopedEnv path("PATH", (tmp_ / "bin").string() + ":/bin:/usr/bin");
  for (int run = 0; run < 2; ++run) {
    Child child;
    std::string err, piece, out;
    ASSERT_TRUE(script.start(child, ChildOutput::kPipe, {}, {}, err)) << err;
    while (child.read_line(piece)) out += piece;
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(out, "600\n" + text);
  }
}

TEST_F(StandIn, StartsTheInterpreterWithTheArgumentsUnchanged) {
  PythonScript script;
  std::string err;
  ASSERT_TRUE(script.create("pass\n", "run-", "helper-1.py", err,
                            (tmp_ / "root").string()))
      << err;
  const Lines odd = {"gui-scan", "", "two  words", "\"q\" 'q' \\", "$HOME;*",
                     "-I", "line\nfeed"};
  struct Case {
    ChildOutput output;
    Lines options;
    std::string after;  // what the pipe holds after the last argument
  };
  for (const Case& c : {Case{ChildOutput::kPipe, {"-u"}, ""},
                        Case{ChildOutput::kPipeWithStderr, {}, "oops\n"}}) {
    Lines want = {"-I"};
    want.insert(want.end(), c.options.begin(), c.options.end());
    const std::size_t at = want.size();
    want.push_back("/dev/fd/");
    want.insert(want.end(), odd.begin(), odd.end());
    want.push_back(c.after);
    Lines got = run(script, c.output, c.options, odd);
    // The script is named by the descriptor the interpreter inherits.
    ASSERT_GT(got.size(), at);
    EXPECT_TRUE(got[at].starts_with("/dev/fd/")) << got[at];
    got[at].resize(std::min<std::size_t>(got[at].size(), 8));
    EXPECT_EQ(got, want);
  }
}

// Whoever can rename names in the temporary directory can move the private
// directory away and put one of their own, with their own script, in its
// place between the writing and the start: the run still reads ours.
TEST(PythonScript, RunsItsOwnScriptAfterTheDirectoryIsSwapped) {
  testing::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  PythonScript script;
  std::string err, line, out;
  ASSERT_TRUE(script.create("print('ours')\n", "run-", "s.py", err,
                            tmp.path().string()))
      << err;
  const fs::path dir = fs::path(script.path()).parent_path();
  if (fs::exists(dir)) fs::rename(dir, tmp / "moved");
  fs::create_directory(dir);
  testing::write_bytes(script.path(), "print('theirs')\n");
  Child child;
  ASSERT_TRUE(script.start(child, ChildOutput::kPipe, {}, {}, err)) << err;
  while (child.read_line(line)) out += line;
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(out, "ours\n");
}

TEST_F(StandIn, Failures) {
  {
    // No interpreter on PATH.
    PythonScript script;
    std::string err;
    ASSERT_TRUE(script.create("pass\n", "run-", "s.py", err,
                              (tmp_ / "root").string()))
        << err;
    testing::ScopedEnv path("PATH", (tmp_ / "root").string());
    Child child;
    EXPECT_FALSE(script.start(child, ChildOutput::kPipe, {}, {}, err));
    EXPECT_EQ(err, "Python 3 is needed for archives (python3 was not found)");
    EXPECT_EQ(child.wait(), -1);
  }
  // A root that does not exist: the reason names it, and no run starts.
  const std::string missing = (tmp_ / "missing").string();
  PythonScript script;
  std::string made_err;
  EXPECT_FALSE(script.create("pass\n", "run-", "s.py", made_err, missing));
  EXPECT_EQ(script.path(), "");
  EXPECT_EQ(made_err, "cannot create a private directory under " + missing +
                          ": No such file or directory");
  Child child;
  std::string err;
  EXPECT_FALSE(script.start(child, ChildOutput::kPipe, {}, {}, err));
  EXPECT_EQ(child.wait(), -1);
  // A name that would leave the directory is refused.
  EXPECT_FALSE(PythonScript().create("pass\n", "run-", "../s.py", err,
                                     (tmp_ / "root").string()));
  EXPECT_TRUE(fs::is_empty(tmp_ / "root"));
}

}  // namespace
}  // namespace torvane
