"""The module the two archive scripts share (python/archive_tools.py), and
the scripts the build joins it into: each runs alone, with nothing of the
tree beside it."""

import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import importlib.util
import inspect
import unittest
import zipfile

MODULE_DIR = os.environ["ARCHIVE_TOOLS_DIR"]
JOINED = os.environ["JOINED_SCRIPTS"].split(os.pathsep)

sys.path.insert(0, MODULE_DIR)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                ".."))
import archive_tools  # noqa: E402
from fixture import scratch_dir, write_file  # noqa: E402


def zip_info(stored, utf8_flag):
    """A ZipInfo as zipfile reads one from an archive: the stored name's
    bytes decoded as code page 437 unless the UTF-8 flag is set."""
    name = stored.decode("utf-8" if utf8_flag else "cp437")
    info = zipfile.ZipInfo(name)
    info.flag_bits = archive_tools.ZIP_UTF8_FLAG if utf8_flag else 0
    return info


class ZipNameTest(unittest.TestCase):
    def test_names(self):
        cases = [
            # (stored bytes, UTF-8 flag, name)
            ("caf\u00e9.txt".encode(), True, "caf\u00e9.txt"),
            ("caf\u00e9.txt".encode(), False, "caf\u00e9.txt"),
            (b"caf\x82.txt", False, "caf\u00e9.txt"),  # code page 437
            ("a.txt\0b".encode(), False, "a.txt"),
            (b"plain/name", False, "plain/name"),
        ]
        for stored, flag, name in cases:
            with self.subTest(stored=stored, flag=flag):
                self.assertEqual(archive_tools.zip_name(zip_info(stored, flag)),
                                 name)


FIND = ("import sys; sys.path.insert(0, sys.argv[1]); import archive_tools; "
        "print(archive_tools.find_tool(*sys.argv[2:]))")


class FindToolTest(unittest.TestCase):
    """Each lookup runs in a process of its own, whose working and
    temporary directories are the test's."""

    def setUp(self):
        self.dir = scratch_dir(self, "archive-tools-test-")
        self.tmp = self.mkdir("tmp")
        self.env = {"TMPDIR": self.tmp}

    def mkdir(self, name):
        path = os.path.join(self.dir, name)
        os.makedirs(path, exist_ok=True)
        return path

    def program(self, directory, name, mode=0o755):
        return write_file(os.path.join(directory, name), "#!/bin/sh\n", mode)

    def find(self, *args, **env):
        proc = subprocess.run(
            [sys.executable, "-I", "-c", FIND, MODULE_DIR] + list(args),
            cwd=self.dir, env=dict(self.env, **env), capture_output=True,
            text=True, timeout=60, check=True)
        found = proc.stdout.strip()
        return None if found == "None" else found

    def test_path_search(self):
        good, other = self.mkdir("good"), self.mkdir("other")
        wide = self.mkdir("wide")
        os.chmod(wide, 0o777)
        for where in (self.dir, self.tmp, good):
            self.program(where, "tool")
        self.program(other, "tool", mode=0o644)  # not executable
        os.mkdir(os.path.join(wide, "tool"))  # not a file
        to_tmp = os.path.join(self.dir, "to-tmp")
        os.symlink(self.tmp, to_tmp)
        cases = [
            # (PATH, found): the working and temporary directories are
            # passed over however PATH reaches them, relative entries too.
            ([self.dir, self.tmp, to_tmp, "", ".", "good"], None),
            ([self.dir, other, wide, good], os.path.join(good, "tool")),
            ([], None),
        ]
        for path, found in cases:
            with self.subTest(path=path):
                self.assertEqual(
                    self.find("tool", PATH=os.pathsep.join(path)), found)
        self.assertIsNone(self.find("tool", PATH=good, TEMP=good))

    def test_named_and_beside(self):
        named = self.program(self.tmp, "named")
        prog, on_path = self.mkdir("prog"), self.mkdir("bin")
        beside = self.program(prog, "tool-bin")
        found_on_path = self.program(on_path, "tool")
        self.program(self.tmp, "tool-bin")
        cases = [
            # (variable's value, program folder, found)
            (named, prog, named),  # named outright, where it may lie
            (os.path.join(self.dir, "none"), prog, beside),
            (None, prog, beside),
            (None, "prog", found_on_path),  # a relative folder is no folder
            (None, self.tmp, found_on_path),
        ]
        for value, program_dir, found in cases:
            with self.subTest(value=value, program_dir=program_dir):
                env = {"PATH": on_path, archive_tools.PROGRAM_DIR_VARIABLE:
                       program_dir}
                if value:
                    env["TOOL_BIN"] = value
                self.assertEqual(
                    self.find("tool", "TOOL_BIN", "tool-bin", **env), found)


class JoinedScriptTest(unittest.TestCase):
    def test_each_script_runs_alone(self):
        with open(os.path.join(MODULE_DIR, "archive_tools.py")) as f:
            module = f.read()
        for script in JOINED:
            with self.subTest(script=os.path.basename(script)):
                with open(script) as f:
                    text = f.read()
                self.assertEqual(text.count(module), 1)
                self.assertIsNone(re.search(
                    r"^\s*(from archive_tools |import archive_tools)", text,
                    re.MULTILINE))
                with tempfile.TemporaryDirectory() as alone:
                    copy = shutil.copy(script, alone)
                    os.chmod(copy, stat.S_IRUSR | stat.S_IWUSR)
                    proc = subprocess.run(
                        [sys.executable, "-I", copy, "--help"], cwd=alone,
                        capture_output=True, text=True, timeout=60)
                self.assertNotIn("Error", proc.stderr)
                self.assertIn("usage", proc.stdout + proc.stderr)

    def test_one_error_base_each(self):
        # Every error class a script defines derives from its one base;
        # the stops asked for by a signal are no errors.
        bases = {"helper": "HelperError", "core": "CoreError"}
        for script in JOINED:
            name = os.path.splitext(os.path.basename(script))[0]
            with self.subTest(script=name):
                spec = importlib.util.spec_from_file_location(name, script)
                module = importlib.util.module_from_spec(spec)
                spec.loader.exec_module(module)
                base = getattr(module, bases[name])
                errors = [c for _, c in inspect.getmembers(module,
                                                           inspect.isclass)
                          if c.__module__ == name and issubclass(c, Exception)]
                self.assertIn(base, errors)
                for c in errors:
                    self.assertTrue(issubclass(c, base), c)


if __name__ == "__main__":
    unittest.main()
