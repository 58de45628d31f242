"""Where the crateseek launcher writes the core script: $TEMP, else $TMPDIR,
else /tmp, and what it says when it cannot write it there.

The program under test is CRATESEEK_BIN; the core is replaced by a
stand-in python3 first on PATH that prints the directory the script's
private directory was made in.
"""

import os
import sys
import unittest

from support import BIN, run, scratch_dir, write_program

STAND_IN = """#!{python}
import os, sys
print(os.path.dirname(os.path.dirname(os.path.realpath(sys.argv[2]))))
"""


class TemporaryDirectoryTest(unittest.TestCase):
    def setUp(self):
        self.dir = scratch_dir(self, "crateseek-temp-test-")
        bindir = os.path.join(self.dir, "bin")
        write_program(os.path.join(bindir, "python3"),
                      STAND_IN.format(python=sys.executable))
        self.env = {"PATH": bindir}
        for name in ("temp", "tmpdir"):
            os.mkdir(os.path.join(self.dir, name))

    def run_cs(self, **env):
        return run([BIN, "formats"], cwd=self.dir, env=dict(self.env, **env),
                   text=True, timeout=60)

    def test_the_first_set_variable_wins(self):
        temp = os.path.join(self.dir, "temp")
        tmpdir = os.path.join(self.dir, "tmpdir")
        cases = [
            ({"TEMP": temp, "TMPDIR": tmpdir}, temp),
            ({"TEMP": "", "TMPDIR": tmpdir}, tmpdir),
            ({"TMPDIR": tmpdir}, tmpdir),
            ({"TEMP": "", "TMPDIR": ""}, "/tmp"),
            ({}, "/tmp"),
        ]
        for env, want in cases:
            with self.subTest(env=env):
                proc = self.run_cs(**env)
                self.assertEqual((proc.returncode, proc.stdout, proc.stderr),
                                 (0, want + "\n", ""))
        # Each run removed what it wrote.
        self.assertEqual(os.listdir(temp) + os.listdir(tmpdir), [])

    def test_an_unusable_directory_is_named(self):
        missing = os.path.join(self.dir, "missing")
        a_file = os.path.join(self.dir, "bin", "python3")
        cases = [
            ({"TEMP": missing, "TMPDIR": self.dir}, missing,
             "No such file or directory"),
            ({"TMPDIR": a_file}, a_file, "Not a directory"),
        ]
        for env, where, why in cases:
            with self.subTest(env=env):
                proc = self.run_cs(**env)
                self.assertEqual((proc.returncode, proc.stdout), (2, ""))
                self.assertEqual(
                    proc.stderr,
                    "crateseek: cannot write the core script: cannot create a"
                    " private directory under %s: %s\n" % (where, why))

    def test_a_directory_others_may_swap_names_in_is_refused(self):
        # Whoever may rename names in it could put a script of their own in
        # place of ours; TEMP is the variable that moves it elsewhere.
        open_dir = os.path.join(self.dir, "open")
        theirs = os.path.join(self.dir, "theirs")
        for d, mode in ((open_dir, 0o777), (theirs, 0o755)):
            os.mkdir(d)
            os.chmod(d, mode)
        cases = [({"TEMP": open_dir}, "others may rename or remove names in "
                  "the temporary directory " + open_dir)]
        if os.geteuid() == 0:
            os.chown(theirs, 65534, 65534)
            cases.append(({"TMPDIR": theirs}, "the temporary directory " +
                          theirs + " belongs to another user"))
        for env, why in cases:
            with self.subTest(env=env):
                proc = self.run_cs(**env)
                self.assertEqual((proc.returncode, proc.stdout), (2, ""))
                self.assertEqual(
                    proc.stderr, "crateseek: cannot write the core script: " +
                    why + "; set TEMP to a directory of your own\n")
                self.assertEqual(os.listdir(env.get("TEMP", theirs)), [])


if __name__ == "__main__":
    unittest.main()
