"""Faults an attacker or an unlucky user can cause: planted programs, links
in the extract directory, inputs that are no regular files, a full or
closed standard output, a full disk and a directory path over the limit."""

import gzip
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import unittest

from support import BIN, CrateseekTest, tar_bytes, zip_bytes

# A morvy program that says which one it is and with which library path,
# then fails, so that the warning shows what ran.
REPORTING_MORVY = """#!{python}
import os, sys
sys.stderr.write("ran %s with %s" % (sys.argv[0],
                                     os.environ.get("LD_LIBRARY_PATH", "")))
sys.exit(3)
"""

# A morvy program left by another user: it must never run.
PLANTED_MORVY = """#!{python}
open({marker!r}, "w").close()
"""

GUARD_LINE = "crateseek: error: cannot write the output: "


def make_executable(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as fh:
        fh.write(text)
    os.chmod(path, 0o755)
    return path


class MorvyLookupTest(CrateseekTest):
    def setUp(self):
        super().setUp()
        self.marker = os.path.join(self.dir, "planted-ran")
        self.archive = self.put("a.morvy", b"x")
        # Only python3 on PATH, so that no real morvy is found.
        self.shim = os.path.join(self.dir, "shim")
        os.mkdir(self.shim)
        os.symlink(shutil.which("python3"), os.path.join(self.shim, "python3"))

    def reporting(self, path):
        return make_executable(path, REPORTING_MORVY.format(
            python=sys.executable))

    def morvy_warnings(self, env, program=BIN):
        proc = subprocess.run([program, "list", self.archive], cwd=self.dir,
                              env=env, capture_output=True, timeout=120)
        err = proc.stderr.decode()
        self.assertFalse(os.path.exists(self.marker), err)
        return [line[len("warning: "):] for line in err.splitlines()
                if line.startswith("warning: ")]

    def test_planted_programs_in_temporary_and_working_directory(self):
        for where in (self.tmp, self.dir):
            for name in ("morvy-bin", "morvy"):
                make_executable(os.path.join(where, name), PLANTED_MORVY.format(
                    python=sys.executable, marker=self.marker))
        # Every way PATH can name the working or temporary directory.
        path = os.pathsep.join([self.shim, "", ".", self.dir, self.tmp])
        env = dict(self.env, PATH=path)
        self.assertEqual(self.morvy_warnings(env),
                         ["morvy-bin not found (set MORVY_BIN)"])
        proc = self.run_cs("formats", env=env)
        self.assertIn("morvy-bin: NOT FOUND\n", proc.out)

    def test_lookup_order_and_library_path(self):
        program_dir = os.path.join(self.dir, "prog")
        os.mkdir(program_dir)
        program = shutil.copy(BIN, os.path.join(program_dir, "crateseek"))
        beside = self.reporting(os.path.join(program_dir, "morvy-bin"))
        path_dir = os.path.join(self.dir, "pathbin")
        on_path = self.reporting(os.path.join(path_dir, "morvy"))
        named = self.reporting(os.path.join(self.dir, "named", "m"))
        in_tmp = self.reporting(os.path.join(self.tmp, "m"))
        env = dict(self.env, PATH=os.pathsep.join([self.shim, path_dir]),
                   LD_LIBRARY_PATH="/old")
        cases = [
            # (program run, MORVY_BIN, the morvy that runs, library path)
            (program, named, named, os.path.dirname(named) + ":/old"),
            (program, None, beside, program_dir + ":/old"),
            (BIN, None, on_path, path_dir + ":/old"),
            # Named outright it runs, but its directory is no library path.
            (program, in_tmp, in_tmp, "/old"),
        ]
        for run_with, morvy_bin, ran, lib in cases:
            with self.subTest(program=run_with, morvy_bin=morvy_bin):
                e = dict(env)
                if morvy_bin:
                    e["MORVY_BIN"] = morvy_bin
                self.assertEqual(self.morvy_warnings(e, run_with),
                                 [f"morvy list failed: ran {ran} with {lib}"])


class ExtractLinksTest(CrateseekTest):
    """Links already in the extract directory are never followed."""

    def test_links_in_the_destination(self):
        elsewhere = os.path.join(self.dir, "elsewhere")
        os.mkdir(elsewhere)
        cases = [
            # (link in DIR, where it points, member written through it)
            ("ok", elsewhere, "ok/inside.txt"),
            ("d/deeper", elsewhere, "d/deeper/x/inside.txt"),
            ("new.txt", os.path.join(elsewhere, "new.txt"), "new.txt"),
        ]
        for link, points_to, member in cases:
            with self.subTest(member=member):
                out = os.path.join(self.dir, "out-" + link.replace("/", "-"))
                os.makedirs(os.path.dirname(os.path.join(out, link)))
                os.symlink(points_to, os.path.join(out, link))
                archive = self.put("l.tar", tar_bytes(
                    [(member, b"through the link"), ("fine.txt", b"ok")]))
                proc = self.run_cs("extract", archive, "--extract", out,
                                   "--overwrite")
                self.assertEqual(proc.returncode, 0, proc.err)
                self.assertEqual(self.warnings(proc), [
                    f"unsafe member path refused: {member}"])
                self.assertEqual(os.listdir(elsewhere), [])
                self.assertTrue(os.path.isfile(os.path.join(out, "fine.txt")))


class InputKindsTest(CrateseekTest):
    """Only regular files are read; FIFOs and devices never stall a run."""

    def setUp(self):
        super().setUp()
        self.tree = os.path.join(self.dir, "tree")
        os.mkdir(self.tree)
        self.fifo = os.path.join(self.tree, "a.zip")
        os.mkfifo(self.fifo)
        self.zero = os.path.join(self.tree, "zero.gz")
        os.symlink("/dev/zero", self.zero)
        self.good = os.path.join(self.tree, "ok.gz")
        with open(self.good, "wb") as fh:
            fh.write(gzip.compress(b"Needle\n"))

    def test_directory_walk_skips_them_with_a_warning(self):
        rc, doc = self.json_run("search", "Needle", self.tree)
        self.assertEqual(rc, 0)
        self.assertEqual(sorted(doc["errors"]), sorted([
            f"{self.fifo}: not a regular file, skipped",
            f"{self.zero}: a link, not followed"]))
        self.assertEqual([h["archive"] for h in doc["hits"]], [self.good])
        self.assertEqual(doc["stats"]["archives"], 1)

    def test_named_outright_they_are_an_error(self):
        # The other inputs are still searched; the status says the run is
        # not complete.
        for path in (self.fifo, self.zero):
            with self.subTest(path=path):
                proc = self.run_cs("search", "Needle", self.good, path)
                self.assertEqual((proc.returncode, proc.out),
                                 (2, self.good + "!ok:1:1: Needle\n"))
                self.assertEqual(self.warnings(proc),
                                 [f"{path}: not a regular file, skipped"])


class FullOutputTest(CrateseekTest):
    """A full or closed standard output: one line on standard error and
    status 2, whatever the form."""

    def run_to(self, args, stdout, preexec_fn=None):
        proc = subprocess.run([BIN] + args, cwd=self.dir, env=self.env,
                              stdout=stdout, stderr=subprocess.PIPE,
                              preexec_fn=preexec_fn, timeout=120)
        return proc.returncode, proc.stderr.decode()

    def test_full_and_closed_output(self):
        archive = self.put("n.gz", gzip.compress(b"Needle\n"))
        commands = [["formats"], ["-h"], ["--version"]]
        for form in ("text", "json", "csv"):
            commands += [["search", "Needle", archive, "--format", form],
                         ["list", archive, "--format", form]]
        with open("/dev/full", "wb") as full:
            for args in commands:
                with self.subTest(args=args, output="full"):
                    self.assertEqual(self.run_to(args, full), (
                        2, GUARD_LINE + "No space left on device\n"))
        for args in commands[:1] + commands[3:]:
            with self.subTest(args=args, output="closed"):
                self.assertEqual(
                    self.run_to(args, None, preexec_fn=lambda: os.close(1)),
                    (2, GUARD_LINE + "standard output is closed\n"))


    def test_both_outputs_full(self):
        # Nothing can be said anywhere; the status still says it.
        archive = self.put("n.gz", gzip.compress(b"Needle\n"))
        missing = os.path.join(self.dir, "missing.zip")
        with open("/dev/full", "wb") as full:
            for args in (["formats"], ["-h"], ["search", "Needle", archive],
                         ["search", "Needle", archive, missing]):
                with self.subTest(args=args):
                    proc = subprocess.run([BIN] + args, cwd=self.dir,
                                          env=self.env, stdout=full,
                                          stderr=full, timeout=120)
                    self.assertEqual(proc.returncode, 2)


class ExtractWriteFailureTest(CrateseekTest):
    """A member that cannot be written whole leaves no partial file, is
    named in the warning and makes the status 2."""

    BIG = 2 << 20

    def extract(self, out, preexec_fn=None):
        archive = self.put("w.zip", zip_bytes([("small.txt", b"fits"),
                                               ("big.bin", bytes(self.BIG))]))
        proc = subprocess.run([BIN, "extract", archive, "--extract", out,
                               "--format", "json"],
                              cwd=self.dir, env=self.env, capture_output=True,
                              preexec_fn=preexec_fn, timeout=120)
        return proc.returncode, proc.stdout.decode()

    def check(self, out, status, stdout, reason):
        doc = json.loads(stdout)
        self.assertEqual(status, 2)
        target = os.path.join(out, "big.bin")
        self.assertEqual(doc["errors"], [
            f"cannot write {target}: {reason}; the partial file was removed"])
        self.assertEqual([h["member"] for h in doc["hits"]], ["small.txt"])
        self.assertEqual(os.listdir(out), ["small.txt"])

    def test_file_size_limit(self):
        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))
        out = os.path.join(self.dir, "out")
        status, stdout = self.extract(out, limit)
        self.check(out, status, stdout, "File too large")

    @unittest.skipUnless(os.geteuid() == 0, "mounting a tmpfs needs root")
    def test_full_disk(self):
        out = os.path.join(self.dir, "small-disk")
        os.mkdir(out)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m",
                                  "tmpfs", out], capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a tmpfs: " + mounted.stderr.decode())
        self.addCleanup(subprocess.run, ["umount", out])
        status, stdout = self.extract(out)
        self.check(out, status, stdout, "No space left on device")


class DeepDirectoryTest(CrateseekTest):
    def test_a_directory_path_over_the_limit_is_warned_about(self):
        tree = os.path.join(self.dir, "tree")
        os.makedirs(os.path.join(tree, "side"))
        with open(os.path.join(tree, "side", "s.gz"), "wb") as fh:
            fh.write(gzip.compress(b"Needle\n"))
        # A chain of directories whose path is longer than PATH_MAX, built
        # one element at a time; an archive waits at its bottom.
        element = "d" * 200
        fd = os.open(tree, os.O_RDONLY)
        for _ in range(25):
            os.mkdir(element, dir_fd=fd)
            inner = os.open(element, os.O_RDONLY, dir_fd=fd)
            os.close(fd)
            fd = inner
        deep = os.open("deep.gz", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
        os.write(deep, gzip.compress(b"Needle\n"))
        os.close(deep)
        os.close(fd)
        rc, doc = self.json_run("search", "Needle", tree)
        self.assertEqual(rc, 2)
        self.assertEqual(len(doc["errors"]), 1, doc["errors"])
        self.assertRegex(doc["errors"][0],
                         "^%s(/%s)+: File name too long$" % (re.escape(tree),
                                                            element))
        self.assertEqual([h["archive"] for h in doc["hits"]],
                         [os.path.join(tree, "side", "s.gz")])


if __name__ == "__main__":
    unittest.main()
