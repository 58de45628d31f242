"""torvane's switches that answer without a window: their output and exit
status. TORVANE is the program and TORVANE_VERSION the version it was built
as; DISPLAY names a private X server, so a window opened by mistake would
keep the program running until the timeout."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "toolkit"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import man_keys  # noqa: E402
from fixture import scratch_dir, write_file  # noqa: E402

TORVANE = os.environ["TORVANE"]
VERSION = os.environ["TORVANE_VERSION"]

USAGE_FIRST = "Torvane " + VERSION + "\n"
USAGE_LAST = "See the manual page torvane(1) for the whole of it.\n"
# The usage is followed by the window's keys, as its manual page lists them.
KEYS = man_keys.keys_help(os.path.join(os.path.dirname(__file__), "..", "..",
                                       "app", "torvane.1"))
CLI_USAGE = "usage: --cli search|replace ROOT PATTERN [REPL] [flags]\n"


def run(args, cwd=None, env=None):
    return subprocess.run([TORVANE] + args, capture_output=True, text=True,
                          timeout=60, cwd=cwd, env=env,
                          stdin=subprocess.DEVNULL)


class AnswersAtOnce(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = os.path.join(scratch_dir(cls, "torvane-cli-"), "tree")
        write_file(os.path.join(cls.root, "a.txt"), "one hello\ntwo\n")

    def test_help_names_every_switch(self):
        r = run(["--help"])
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        usage = r.stdout
        self.assertTrue(usage.startswith(USAGE_FIRST), usage)
        self.assertTrue(usage.endswith(USAGE_LAST + KEYS), usage)
        for word in ["--tab 1..5", "--replace", "--size WxH", "--pos X,Y",
                     "--find TEXT", "--repl TEXT", "--demo [DIR]",
                     "--demo-replace [DIR]", "--demo-files [DIR]",
                     "--demo-archive [DIR]", "--demo-archive-replace [DIR]",
                     "--cli", "--selftest", "--version", "--help", "ROOT"]:
            with self.subTest(word=word):
                self.assertIn(word, usage)

    def test_table(self):
        a_txt = os.path.join(self.root, "a.txt")
        USAGE = run(["--help"]).stdout
        cases = [
            # args, status, stdout, stderr
            (["--version"], 0, "torvane " + VERSION + "\n", ""),
            (["--tab", "3", "--version", "--help"], 0, "torvane " + VERSION + "\n", ""),
            (["--help"], 0, USAGE, ""),
            (["-h"], 0, USAGE, ""),
            (["--help", "--version"], 0, USAGE, ""),
            (["--cli"], 2, "", CLI_USAGE),
            (["--cli", "search", self.root], 2, "", CLI_USAGE),
            (["--cli", "frob", self.root, "x"], 2, "",
             "unknown --cli command frob\n"),
            (["--cli", "search", self.root, "hello"], 0,
             a_txt + ":1: one hello\n", None),
            (["--cli", "search", self.root, "absent"], 0, "", None),
            (["--cli", "search", self.root, "("], 2, "", None),
            # --cli later on the line still takes the words after the
            # program name.
            (["x", "search", self.root, "hello", "--cli"], 0,
             a_txt + ":1: one hello\n", None),
            (["search", self.root, "hello", "--cli"], 2, "",
             "unknown --cli command %s\n" % self.root),
            # The console's switches, anywhere after the command word.
            (["--cli", "search", "-c", self.root, "HELLO", "-i"], 0,
             a_txt + ":1\n", None),
            (["--cli", "search", self.root, "hello", "--bogus"], 2, "",
             "unknown switch --bogus (try --help)\n"),
        ]
        for args, status, out, err in cases:
            with self.subTest(args=args):
                r = run(args)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(r.stdout, out)
                if err is not None:
                    self.assertEqual(r.stderr, err)

    def test_cli_replace_preview_writes_nothing(self):
        r = run(["--cli", "replace", self.root, "hello", "bye"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("+ one bye", r.stdout)
        with open(os.path.join(self.root, "a.txt")) as f:
            self.assertEqual(f.read(), "one hello\ntwo\n")

    def test_selftest_passes(self):
        with tempfile.TemporaryDirectory() as cwd:
            env = dict(os.environ, TMPDIR=cwd)
            r = run(["--selftest"], cwd=cwd, env=env)
        self.assertEqual(r.returncode, 0, r.stdout[-2000:])
        self.assertTrue(r.stdout.endswith("selftest: all pass\n"))

    def test_no_display(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        r = run([], env=env)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, "cannot open display\n")


if __name__ == "__main__":
    unittest.main()
