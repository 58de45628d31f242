"""The crateseek launcher: arguments, version, interpreter and script file."""

import gzip
import json
import os
import sys
import unittest

from support import CrateseekTest, write_program


FAKE_PYTHON = """#!{python}
import json, os, stat, sys
# The script arrives as an open descriptor, /dev/fd/N, of a file already
# gone from where it was written.
fd = int(sys.argv[2][len("/dev/fd/"):])
script = os.readlink("/proc/self/fd/%d" % fd)
st = os.fstat(fd)
with open(sys.argv[2], "rb") as fh:
    first = fh.readline()
here = os.path.dirname(script)
json.dump({{"argv": sys.argv[1:], "script": script,
           "mode": stat.S_IMODE(st.st_mode),
           "first": first.decode(), "dir": os.path.dirname(here),
           "dir_left": os.path.exists(here)}},
          sys.stdout)
sys.exit(7)
"""


class LauncherTest(CrateseekTest):
    def fake_python(self):
        bindir = os.path.join(self.dir, "fakebin")
        write_program(os.path.join(bindir, "python3"),
                      FAKE_PYTHON.format(python=sys.executable))
        return dict(self.env, PATH=bindir)

    def test_arguments_reach_the_core_unchanged(self):
        odd = ["search", 'quote " and \' ', "back\\", "& | % ; $HOME *",
               "--", "", "two  spaces", "--version"]
        proc = self.run_cs(*odd, env=self.fake_python())
        self.assertEqual(proc.returncode, 7)
        seen = json.loads(proc.out)
        self.assertEqual(seen["argv"][0], "-I")
        self.assertEqual(seen["argv"][2:], odd)
        self.assertRegex(seen["argv"][1], r"^/dev/fd/[0-9]+$")
        script = seen["script"]
        # Written in a private directory of its own under the temporary
        # directory, which is gone before the core runs.
        self.assertEqual(seen["dir"], self.tmp)
        self.assertFalse(seen["dir_left"])
        self.assertRegex(os.path.basename(script),
                         r"^vantor-crateseek-core-[A-Za-z0-9]{6}\.py "
                         r"\(deleted\)$")
        self.assertEqual(seen["mode"], 0o600)
        self.assertEqual(seen["first"], "#!/usr/bin/env python3\n")
        # The script file is gone once the core has ended.
        self.assertEqual(os.listdir(self.tmp), [])

    def test_real_core_sees_odd_arguments(self):
        text = 'a "quoted" & | % \\'
        path = self.put("odd.gz", gzip.compress(text.encode() + b"\n"))
        rc, doc = self.json_run("search", text, path)
        self.assertEqual(rc, 0)
        self.assertEqual(doc["hits"][0]["match"], text)
        self.assertEqual(os.listdir(self.tmp), [])

    def test_version_and_help(self):
        proc = self.run_cs("--version")
        self.assertEqual((proc.returncode, proc.out),
                         (0, "vantor-crateseek-console 1.0.0\n"))
        self.assertEqual(os.listdir(self.tmp), [])
        proc = self.run_cs()
        self.assertEqual(proc.returncode, 2)
        self.assertIn("usage: crateseek", proc.out)
        proc = self.run_cs("-h")
        self.assertEqual(proc.returncode, 0)
        self.assertIn("usage: crateseek", proc.out)

    def test_without_an_interpreter(self):
        empty = os.path.join(self.dir, "empty")
        os.mkdir(empty)
        proc = self.run_cs("formats", env=dict(self.env, PATH=empty))
        self.assertEqual(proc.returncode, 2)
        self.assertIn("Python 3 is needed for archives (python3 was not found)",
                      proc.err)
        self.assertEqual(os.listdir(self.tmp), [])

    def test_unwritable_temporary_directory(self):
        missing = os.path.join(self.dir, "missing")
        proc = self.run_cs("formats", env=dict(self.env, TMPDIR=missing))
        self.assertEqual((proc.returncode, proc.out), (2, ""))
        self.assertEqual(
            proc.err, "crateseek: cannot write the core script: cannot create"
            " a private directory under %s: No such file or directory\n"
            % missing)


if __name__ == "__main__":
    unittest.main()
