"""torvane-console.exe and crateseek.exe under Wine, end to end.

A fixture tree holds non-ASCII names, CRLF files and a file that cannot be
opened for writing. Search prints the hits the Linux build prints, with the
Windows separator; replace --apply keeps CRLF and writes the backup
directory; a failed write leaves the file as it was and exits 1. The Python
launcher is the stand-in py.exe, which echoes its arguments."""

import os
import unittest

from wine_support import quiet, read_bytes, run, scratch_dir, write_tree

CONSOLE = os.environ["TORVANE_CONSOLE_EXE"]
CRATESEEK = os.environ["CRATESEEK_EXE"]
CONSOLE_SCREEN = os.environ["CONSOLE_SCREEN_EXE"]
LINUX_CONSOLE = os.environ.get("TORVANE_LINUX_CONSOLE", "")

# name -> bytes; "/" separates directories here, as on Linux.
FIXTURE = {
    "crlf.txt": b"alpha\r\nbeta foo\r\nfoo gamma\r\n",
    "locked.txt": b"foo locked\n",
    "sub/na\u00efve \u20ac.txt": "foo d\u00e9j\u00e0\n".encode(),
    "\u65e5\u672c/\u30e1\u30e2.txt": "x foo y\r\n".encode(),
    ".hidden/foo.txt": b"foo hidden\n",
    "bin.dat": b"foo\x00binary\n",
}

# The hits of `search . foo`, in the Linux build's spelling (a line's
# carriage return is part of its text).
HITS = [
    "./crlf.txt:2: beta foo\r",
    "./crlf.txt:3: foo gamma\r",
    "./locked.txt:1: foo locked",
    "./sub/na\u00efve \u20ac.txt:1: foo d\u00e9j\u00e0",
    "./\u65e5\u672c/\u30e1\u30e2.txt:1: x foo y\r",
]


# No py.exe anywhere on the Windows PATH.
NO_LAUNCHER = {"WINEPATH": "C:\\nowhere"}
PY_MISSING = b"Python 3 is needed for archives (py -3 was not found)"


def hex_of(text):
    return text.encode().hex()


class WineCase(unittest.TestCase):
    def setUp(self):
        self.tmp = write_tree(scratch_dir(self, "torvane-wine-"), FIXTURE)

    def run_exe(self, exe, *args, env=None):
        return run(["wine", exe, *args], cwd=self.tmp,
                   env=dict(os.environ, **(env or {})))

    def read(self, name):
        return read_bytes(os.path.join(self.tmp, name))

    def lock(self, name):
        """Makes `name` impossible to open for writing, from Wine too."""
        path = os.path.join(self.tmp, name)
        if os.geteuid() == 0:
            if not quiet("chattr", "+i", path):
                self.skipTest("needs a filesystem with the immutable flag")
            self.addCleanup(quiet, "chattr", "-i", path)
        else:
            os.chmod(path, 0o444)  # Wine's read-only attribute


class ConsoleUnderWine(WineCase):
    def test_search_prints_the_linux_hits_with_backslashes(self):
        r = self.run_exe(CONSOLE, "search", ".", "foo")
        self.assertEqual(r.returncode, 0, r.stderr)
        want = [h.replace("/", "\\") for h in HITS]
        self.assertEqual(r.stdout.decode().split("\n"), want + [""])
        self.assertIn(f"{len(want)} result(s)".encode(), r.stderr)
        if LINUX_CONSOLE:
            linux = run([LINUX_CONSOLE, "search", ".", "foo"], cwd=self.tmp)
            self.assertEqual(r.stdout.replace(b"\\", b"/"), linux.stdout)
            self.assertEqual(r.stderr, linux.stderr)

    def test_search_options_and_a_file_root(self):
        cases = [
            (["search", ".", "FOO", "-i"], len(HITS)),
            (["search", ".", "FOO"], 0),
            (["search", ".", "fo.", "--no-find-regex"], 0),
            (["search", "crlf.txt", "foo"], 2),
        ]
        for args, hits in cases:
            with self.subTest(args=args):
                r = self.run_exe(CONSOLE, *args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(f"{hits} result(s)".encode(), r.stderr)

    def test_replace_apply_keeps_crlf_and_writes_the_backup(self):
        r = self.run_exe(CONSOLE, "replace", ".", "foo", "bar", "--apply")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.read("crlf.txt"),
                         b"alpha\r\nbeta bar\r\nbar gamma\r\n")
        self.assertEqual(self.read("\u65e5\u672c/\u30e1\u30e2.txt"),
                         b"x bar y\r\n")
        self.assertEqual(self.read("sub/na\u00efve \u20ac.txt"),
                         "bar d\u00e9j\u00e0\n".encode())
        self.assertEqual(self.read(".hidden/foo.txt"), b"foo hidden\n")
        self.assertEqual(self.read("bin.dat"), FIXTURE["bin.dat"])
        last = r.stdout.decode().rstrip("\n").split("\n")[-1]
        self.assertTrue(last.startswith("backup: .torvane-backup-"), last)
        backup = os.path.join(self.tmp, last[len("backup: "):])
        with open(os.path.join(backup, "crlf.txt"), "rb") as f:
            self.assertEqual(f.read(), FIXTURE["crlf.txt"])
        with open(os.path.join(backup, "\u30e1\u30e2.txt"), "rb") as f:
            self.assertEqual(f.read(), FIXTURE["\u65e5\u672c/\u30e1\u30e2.txt"])
        with open(os.path.join(backup, "manifest.txt"), "rb") as f:
            manifest = f.read().decode()
        self.assertIn(".\\crlf.txt 2\n", manifest)
        self.assertIn(".\\sub\\na\u00efve \u20ac.txt 1\n", manifest)

    def test_a_failed_write_leaves_the_file_and_exits_1(self):
        self.lock("locked.txt")
        r = self.run_exe(CONSOLE, "replace", ".", "foo", "bar", "--apply")
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn(b"locked.txt", r.stderr)
        self.assertEqual(self.read("locked.txt"), FIXTURE["locked.txt"])
        self.assertEqual(self.read("crlf.txt"),
                         b"alpha\r\nbeta bar\r\nbar gamma\r\n")

    def test_selftest_passes(self):
        r = self.run_exe(CONSOLE, "--selftest")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_archive_search_runs_the_helper_through_the_launcher(self):
        lines = "|".join([
            "PROGRESS\t1\t1",
            "ARCHIVE\tpack \u00e9.zip\t" + "0" * 64 + "\t1\t10\tzip",
            "MEMBER\tin.txt",
            "MATCH\t3\t1\ta foo\ta bar",
            "END\t1",
        ])
        record = os.path.join(self.tmp, "cmdline.txt")
        r = self.run_exe(CONSOLE, "archive-search", ".", "a \"q\" & b|c %x%",
                         env={"STANDIN_LINES": lines,
                              "STANDIN_RECORD": "Z:" + record.replace("/", "\\")})
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("pack \u00e9.zip!in.txt".encode(), r.stdout)
        self.assertIn(b"a foo", r.stdout)
        # The command line the launcher got: -3 -I -u, the helper, then the
        # arguments, each quoted by the C runtime's rules.
        with open(record, "rb") as f:
            cmdline = f.read().decode()
        self.assertIn('" "-3" "-I" "-u" "', cmdline)
        self.assertIn('"gui-scan" "." "a \\"q\\" & b|c %x%" ', cmdline)


    def test_a_console_shows_the_characters_of_every_line(self):
        # What torvane-console.exe writes to a console window, read back from
        # the screen; the same run redirected gives the bytes of the first
        # test. Without colour: Wine's console takes the escapes' mode but
        # shows them as characters.
        r = self.run_exe(CONSOLE_SCREEN, "Z:" + CONSOLE.replace("/", "\\"),
                         "search", ".", "foo", env={"NO_COLOR": "1"})
        self.assertEqual(r.returncode, 0, r.stdout)
        rows = [h.replace("/", "\\").rstrip("\r") for h in HITS]
        self.assertEqual(r.stdout.decode().split("\n"),
                         rows + ["-- %d result(s)" % len(HITS), ""])

    def test_without_the_launcher_archive_commands_say_so_and_exit_2(self):
        for args in (["archive-search", ".", "foo"],
                     ["archive-replace", ".", "foo", "bar", "--apply"]):
            with self.subTest(args=args):
                r = self.run_exe(CONSOLE, *args, env=NO_LAUNCHER)
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (2, b"", PY_MISSING + b"\n"))


class CrateseekUnderWine(WineCase):
    def test_without_the_launcher_says_so_and_exits_2(self):
        r = self.run_exe(CRATESEEK, "formats", env=NO_LAUNCHER)
        self.assertEqual(r.returncode, 2)
        self.assertIn(PY_MISSING, r.stderr)

    def test_arguments_and_status_pass_through(self):
        args = ["search", "Needle", "back up.zip", "-i", "say \"hi\"",
                "dir\\", "a&b|c", "100%", "\u00fcml\u00e4ut"]
        r = self.run_exe(CRATESEEK, *args, env={"STANDIN_STATUS": "3"})
        self.assertEqual(r.returncode, 3, r.stderr)
        got = [line[4:] for line in r.stdout.decode().split("\n")
               if line.startswith("ARG\t")]
        self.assertEqual(got[:2], [hex_of("-3"), hex_of("-I")])
        script = bytes.fromhex(got[2]).decode()
        # TEMP, a backslash, and a fresh name ending in ".py".
        self.assertRegex(script, r"^[A-Za-z]:\\.*\\vantor-crateseek-[a-z0-9]{6}"
                                 r"\\vantor-crateseek-core-[a-z0-9]{6}\.py$")
        self.assertEqual(got[3:], [hex_of(a) for a in args])

    def test_version_does_not_start_the_core(self):
        r = self.run_exe(CRATESEEK, "--version")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stdout, b"vantor-crateseek-console 1.0.0\n")


if __name__ == "__main__":
    unittest.main()
