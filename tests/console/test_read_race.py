"""A directory of the tree swapped for a link to elsewhere between its
listing and the read of its files: neither the search nor the replace
preview shows a line from outside the tree. The swap happens at an exact
point: the hooked build of the console stops before each file it reads
until the test lets it go on."""

import os
import subprocess

from support import ConsoleCase

HOOKED = os.environ.get("TORVANE_CONSOLE_HOOKED", "")


class ReadRaceTest(ConsoleCase):
    def run_swapping(self, args, swap_before, swap):
        """Runs the hooked console with `args` on one thread, calling `swap`
        when it is about to read the file `swap_before`; returns its
        (status, stdout, stderr) and the files it read, in order."""
        if not HOOKED:
            self.fail("TORVANE_CONSOLE_HOOKED is not set")
        paths_r, paths_w = os.pipe()
        go_r, go_w = os.pipe()
        env = dict(os.environ, TMPDIR=self.tmp, TORVANE_THREADS="1",
                   XDG_STATE_HOME=os.path.join(self.tmp, "state"),
                   TORVANE_TEST_READ_PAUSE_FDS=f"{paths_w},{go_r}")
        with open(self.path("stdout"), "wb") as out:
            proc = subprocess.Popen([HOOKED, *args], cwd=self.tmp, env=env,
                                    stdout=out, stderr=subprocess.PIPE,
                                    pass_fds=(paths_w, go_r))
        os.close(paths_w)
        os.close(go_r)
        read = []
        with os.fdopen(paths_r, "rb") as paths:
            for line in paths:
                path = line[:-1].decode()
                read.append(os.path.relpath(path, self.path("root")))
                if path == self.path(swap_before):
                    swap()
                os.write(go_w, b"g")
        os.close(go_w)
        _, err = proc.communicate(timeout=60)
        return proc.returncode, self.read("stdout"), err, read

    def test_nothing_from_outside_is_shown(self):
        def swap_dir():
            os.rename(self.path("root/d"), self.path("moved"))
            os.symlink(self.path("outside/d"), self.path("root/d"))

        def swap_file():
            os.unlink(self.path("root/d/f.txt"))
            os.symlink(self.path("outside/d/f.txt"), self.path("root/d/f.txt"))

        cases = [
            ("directory, search", ["search", "root", "foo"], swap_dir),
            ("directory, preview", ["replace", "root", "foo", "bar"], swap_dir),
            ("file, search", ["search", "root", "foo"], swap_file),
            ("file, preview", ["replace", "root", "foo", "bar"], swap_file),
        ]
        for name, args, swap in cases:
            with self.subTest(name):
                for top in ("root", "outside", "moved"):
                    subprocess.run(["rm", "-rf", self.path(top)], check=True)
                for rel in ("a.txt", "d/f.txt", "d/g.txt", "z.txt"):
                    os.makedirs(os.path.dirname(self.path("root/" + rel)),
                                exist_ok=True)
                    os.makedirs(os.path.dirname(self.path("outside/" + rel)),
                                exist_ok=True)
                    self.write("root/" + rel, b"foo in the tree\n")
                    self.write("outside/" + rel, b"foo secret\n")
                status, out, err, read = self.run_swapping(
                    [*args[:1], self.path(args[1]), *args[2:]],
                    "root/d/f.txt", swap)
                self.assertEqual(status, 0, err)
                self.assertEqual(read, ["a.txt", "d/f.txt", "d/g.txt", "z.txt"])
                self.assertNotIn(b"secret", out)
                self.assertNotIn(b"cannot be read", err)
                # What was listed is still what is read and shown: the
                # directory's own files, or none for a file that became a
                # link.
                self.assertIn(b"z.txt", out)
                self.assertEqual(b"d/f.txt" in out, swap is swap_dir)
