"""torvane-console replace --apply under faults: a run killed in the middle
of its writes, a write whose put-back fails, files swapped or edited between
planning and writing, links planted in the tree, file names with a line
feed, another run writing the same files. The swaps happen at an exact
point: the hooked build of the console stops before each rewrite until the
test lets it go on."""

import fcntl
import os
import shutil
import signal
import subprocess
import time

from support import BIN, ConsoleCase, quiet

HOOKED = os.environ.get("TORVANE_CONSOLE_HOOKED", "")


class PausedApply:
    """`replace ... --apply` of the hooked console, which hands over the path
    of each file it is about to rewrite and waits for the word to go on."""

    def __init__(self, case, *args):
        if not HOOKED:
            case.fail("TORVANE_CONSOLE_HOOKED is not set")
        paths_r, paths_w = os.pipe()
        go_r, go_w = os.pipe()
        env = dict(os.environ, TMPDIR=case.tmp,
                   TORVANE_TEST_PAUSE_FDS=f"{paths_w},{go_r}")
        # Standard output goes to a file: a long preview would fill a pipe
        # that nobody reads while the test waits for the next path.
        with open(os.path.join(case.tmp, "stdout"), "wb") as out:
            self.proc = subprocess.Popen(
                [HOOKED, "replace", *args, "--apply"], cwd=case.tmp, env=env,
                stdout=out, stderr=subprocess.PIPE, pass_fds=(paths_w, go_r))
        os.close(paths_w)
        os.close(go_r)
        self.paths = os.fdopen(paths_r, "rb")
        self.go = go_w

    def next_rewrite(self):
        """The path of the next file to be rewritten, or None at the end."""
        line = self.paths.readline()
        return line[:-1].decode() if line else None

    def resume(self):
        os.write(self.go, b"g")

    def finish(self):
        os.close(self.go)
        _, err = self.proc.communicate(timeout=60)
        self.paths.close()
        return self.proc.returncode, err

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.communicate(timeout=60)
        os.close(self.go)
        self.paths.close()


def read_manifest_lines(backup):
    """(path, copy name) of each line of the console's manifest."""
    out = []
    with open(os.path.join(backup, "manifest.txt"), "rb") as f:
        for line in f.read().decode().splitlines():
            head, _, copy = line.partition(" -> ")
            path = head.rsplit(" ", 1)[0]
            out.append((path, copy or os.path.basename(path)))
    return out


class ApplyFaultTest(ConsoleCase):
    def backup(self):
        dirs = self.backup_dirs()
        self.assertEqual(len(dirs), 1)
        return self.path(dirs[0])

    def paused_run(self, faults, *args):
        """Runs the apply and calls faults[path]() when PATH is next to be
        rewritten; returns the exit status and standard error."""
        run = PausedApply(self, *args)
        seen = []
        while (path := run.next_rewrite()) is not None:
            seen.append(path)
            if path in faults:
                faults[path]()
            run.resume()
        self.assertTrue(set(faults) <= set(seen), seen)
        return run.finish()

    def test_killed_during_a_rewrite_every_file_is_recoverable(self):
        # Three copies with clashing names: the manifest says which is whose.
        before = {"t/a/x.txt": b"foo a\n", "t/x.txt": b"foo x\n",
                  "t/x.txt.1": b"foo one\n"}
        for rel, data in before.items():
            self.write(rel, data)
        run = PausedApply(self, self.path("t"), "foo", "bar")
        self.assertEqual(run.next_rewrite(), self.path("t/a/x.txt"))
        run.resume()
        second = run.next_rewrite()
        self.assertEqual(second, self.path("t/x.txt"))
        with open(second, "wb"):
            pass  # killed half way: emptied, not yet refilled
        run.kill()
        self.assertEqual(self.read("t/a/x.txt"), b"bar a\n")
        self.assertEqual(self.read("t/x.txt"), b"")

        backup = self.backup()
        lines = read_manifest_lines(backup)
        self.assertEqual(lines, [(self.path("t/a/x.txt"), "x.txt"),
                                 (self.path("t/x.txt"), "x.txt.1"),
                                 (self.path("t/x.txt.1"), "x.txt.1.1")])
        for path, copy in lines:
            shutil.copyfile(os.path.join(backup, copy), path)
        for rel, data in before.items():
            self.assertEqual(self.read(rel), data, rel)

    def test_failed_write_and_failed_put_back_stop_the_run(self):
        os.makedirs(self.path("t/full"))
        if os.geteuid() != 0 or not quiet("mount", "-t", "tmpfs", "-o", "size=64k",
                                          "tmpfs", self.path("t/full")):
            self.skipTest("needs root and the right to mount")
        self.addCleanup(quiet, "umount", "-l", self.path("t/full"))
        big = self.write("t/full/big.txt", b"x\n" * 1500)
        later = self.write("t/later.txt", b"x\n")

        def lose_the_copy():
            os.remove(os.path.join(self.backup(), "big.txt"))

        status, err = self.paused_run({big: lose_the_copy},
                                         self.path("t"), "x", "y" * 64)
        self.assertEqual(status, 1, err)
        self.assertIn(f"error: {big}: cannot write it (write failed: "
                      "No space left on device; putting the copy back failed too".encode(),
                      err)
        self.assertIn(f"error: {later}: not written: the run stopped after {big}".encode(),
                      err)
        self.assertEqual(self.read("t/later.txt"), b"x\n")

    def test_swaps_and_edits_between_planning_and_writing_are_conflicts(self):
        def symlink(path):
            os.remove(path)
            os.symlink(self.path("victim"), path)

        def fifo(path):
            os.remove(path)
            os.mkfifo(path)

        def swap_directory(path):
            os.rename(self.path("t/d"), self.path("t/d.old"))
            os.symlink(self.path("elsewhere"), self.path("t/d"))

        def edit(path):
            with open(path, "ab") as f:
                f.write(b"edited\n")

        rows = [("symbolic link", "t/a.txt", symlink, "a symbolic link is in its place"),
                ("FIFO", "t/a.txt", fifo, "not a regular file"),
                ("directory above", "t/d/a.txt", swap_directory,
                 "a symbolic link is in its place"),
                ("edit", "t/a.txt", edit, "it changed since it was read")]
        for name, rel, fault, reason in rows:
            with self.subTest(name):
                shutil.rmtree(self.path("t"), ignore_errors=True)
                for d in self.backup_dirs():
                    shutil.rmtree(self.path(d))
                target = self.write(rel, b"foo\n")
                self.write("t/z.txt", b"foo\n")
                self.write("victim", b"foo\n")
                self.write("elsewhere/a.txt", b"foo\n")
                status, err = self.paused_run({target: lambda: fault(target)},
                                                 self.path("t"), "foo", "bar")
                self.assertEqual(status, 1, err)
                self.assertIn(f"error: {target}: changed since it was planned "
                              f"({reason}); not changed".encode(), err)
                self.assertEqual(self.read("victim"), b"foo\n")
                self.assertEqual(self.read("elsewhere/a.txt"), b"foo\n")
                self.assertEqual(self.read("t/z.txt"), b"bar\n")  # the run went on

    def test_links_out_of_the_root_and_second_names_are_not_written(self):
        self.write("other/hosts", b"foo\n")
        a = self.write("t/a.txt", b"foo\n")
        os.symlink("../other/hosts", self.path("t/notes.txt"))
        os.symlink("a.txt", self.path("t/b-link.txt"))
        os.symlink("a.txt", self.path("t/0-link.txt"))  # walked first
        r = self.run_console("replace", self.path("t"), "foo", "bar", "--apply")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(f"error: {self.path('t/notes.txt')}: it links to "
                      f"{os.path.realpath(self.path('other/hosts'))}, outside the root; "
                      "not changed".encode(), r.stderr)
        for second in ("t/a.txt", "t/b-link.txt"):
            self.assertIn(f"error: {self.path(second)}: same file as "
                          f"{self.path('t/0-link.txt')}; not changed".encode(), r.stderr)
        self.assertEqual(self.read("other/hosts"), b"foo\n")
        self.assertEqual(self.read("t/a.txt"), b"bar\n")
        self.assertEqual(read_manifest_lines(self.backup()),
                         [(self.path("t/0-link.txt"), "0-link.txt")])
        self.assertTrue(os.path.islink(self.path("t/0-link.txt")))
        self.assertEqual(a, self.path("t/a.txt"))

    def test_file_name_with_a_line_feed_is_escaped_and_left_out(self):
        root = self.path("t")
        os.makedirs(root)
        with open(os.path.join(root, "line\nfeed.txt"), "wb") as f:
            f.write(b"foo\n")
        self.write("t/plain.txt", b"foo\n")
        r = self.run_console("replace", root, "foo", "bar", "--apply")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(f"--- {root}/line\\nfeed.txt:1\n".encode(), r.stdout)
        self.assertIn(f"error: {root}/line\\nfeed.txt: its name holds a line feed, "
                      "which manifest.txt cannot record; not changed".encode(), r.stderr)
        with open(os.path.join(root, "line\nfeed.txt"), "rb") as f:
            self.assertEqual(f.read(), b"foo\n")
        self.assertEqual(self.read("t/plain.txt"), b"bar\n")
        self.assertEqual(read_manifest_lines(self.backup()),
                         [(self.path("t/plain.txt"), "plain.txt")])


class ConcurrentApplyTest(ConsoleCase):
    """Two runs over the same files: each file is written by one of them
    and the other reports it changed; no run's write is lost."""

    def test_a_run_waits_for_the_lock_then_finds_the_other_write(self):
        a = self.write("t/a.txt", b"foo one\n")
        self.write("t/z.txt", b"foo\n")
        run = PausedApply(self, self.path("t"), "foo", "bar")
        self.assertEqual(run.next_rewrite(), a)
        # Another run of ours writes the file under its lock, within the
        # same tick of the clock: same size, same time.
        with open(a, "r+b") as other:
            fcntl.flock(other, fcntl.LOCK_EX)
            st = os.stat(a)
            other.write(b"fox one\n")
            other.flush()
            os.utime(a, ns=(st.st_atime_ns, st.st_mtime_ns))
            run.resume()
            time.sleep(0.2)
            self.assertEqual(self.read("t/a.txt"), b"fox one\n")  # it waits
        while run.next_rewrite() is not None:
            run.resume()
        status, err = run.finish()
        self.assertEqual(status, 1, err)
        self.assertIn(f"error: {a}: changed since it was planned (its content "
                      "changed since it was read); not changed".encode(), err)
        self.assertEqual(self.read("t/a.txt"), b"fox one\n")
        self.assertEqual(self.read("t/z.txt"), b"bar\n")

    def test_two_runs_at_once_lose_nothing(self):
        env = dict(os.environ, TMPDIR=self.tmp)
        names = [f"f{i:02}.txt" for i in range(40)]
        for rnd in range(5):
            with self.subTest(round=rnd):
                root = self.path(f"r{rnd}")
                for name in names:
                    self.write(f"r{rnd}/{name}", b"foo %s\n" % name.encode() * 20)
                runs = {word: subprocess.Popen(
                            [BIN, "replace", root, "foo", word, "--apply"],
                            cwd=self.tmp, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
                        for word in ("bar", "baz")}
                written = {}
                for word, proc in runs.items():
                    out, err = proc.communicate(timeout=60)
                    planned = {line.split(b":")[0][4:].decode()
                               for line in out.splitlines()
                               if line.startswith(b"--- ")}
                    failed = {p for p in planned
                              if f"error: {p}: ".encode() in err}
                    written[word] = planned - failed
                self.assertFalse(written["bar"] & written["baz"])
                for word, paths in written.items():
                    for p in paths:
                        with open(p, "rb") as f:
                            self.assertTrue(f.read().startswith(word.encode()), p)
