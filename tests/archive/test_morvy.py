"""The morvy program: missing, failing and in conflict."""

import io
import os
import shutil
import sys
import tarfile
import unittest

from support import (ArchiveTest, MORVY, MORVY_MAGIC, morvy_bytes,
                     read_bytes, read_members, write_program)


class Morvy(ArchiveTest):

    def test_missing_and_failing_morvy(self):
        self.put("c.morvy", morvy_bytes())
        self.env["MORVY_BIN"] = os.path.join(self.dir, "no-morvy")
        self.env["PATH"] = os.path.dirname(sys.executable)
        rc, out, err = self.console("archive-search", "root", "foo")
        self.assertEqual(err.splitlines()[0], "root/c.morvy: morvy CLI not "
                         "found on PATH (set MORVY_BIN) - cannot read .morvy")
        # A morvy whose test of the rebuilt archive fails: nothing replaced.
        wrapper = write_program(
            os.path.join(self.dir, "morvy-bad-t"),
            "#!/bin/sh\nif [ \"$1\" = -t ]; then echo broken >&2; "
            "exit 1; fi\nexec %s \"$@\"\n" % MORVY)
        self.env["MORVY_BIN"] = wrapper
        original = read_bytes(os.path.join(self.root, "c.morvy"))
        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply")
        self.assertIn("root/c.morvy: morvy -t verify failed: broken\n", err)
        self.assertIn("rebuilt 0 archive(s)", out)
        self.assertEqual(read_bytes(os.path.join(self.root, "c.morvy")), original)
        self.assertEqual(sorted(os.listdir(self.root)), ["c.morvy"])
        self.assertTmpEmpty()
        # A morvy that leaves out all but the first name when it creates:
        # the rebuilt archive lacks members and is discarded.
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nif [ \"$1\" = -c ]; then exec %s -c \"$2\" "
                    "\"$3\"; fi\nexec %s \"$@\"\n" % (MORVY, MORVY))
        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply")
        self.assertIn("root/c.morvy: verify failed: rebuilt members differ "
                      "from expected\n", err)
        self.assertIn("rebuilt 0 archive(s)", out)
        self.assertEqual(read_bytes(os.path.join(self.root, "c.morvy")), original)
        self.assertEqual(sorted(os.listdir(self.root)), ["c.morvy"])
        self.assertTmpEmpty()

    def test_path_lookup_passes_over_directories_open_to_others(self):
        # Copies of the stand-in in the working and temporary directories
        # are never run, however PATH reaches them; the same program in a
        # directory of its own is, once PATH names that absolutely.
        self.put("c.morvy", morvy_bytes())
        del self.env["MORVY_BIN"]
        own = os.path.join(self.dir, "bin")
        os.mkdir(own)
        for where in (self.dir, self.tmp, own):
            shutil.copy(MORVY, os.path.join(where, "morvy"))
        python = os.path.dirname(sys.executable)
        missing = ("root/c.morvy: morvy CLI not found on PATH (set "
                   "MORVY_BIN) - cannot read .morvy\n")
        cases = [
            (["", ".", self.dir, self.tmp, "bin", python], missing),
            ([python, own], ""),
        ]
        for path, err_start in cases:
            with self.subTest(path=path):
                self.env["PATH"] = os.pathsep.join(path)
                rc, out, err = self.console("archive-search", "root", "foo")
                self.assertEqual(rc, 0, err)
                self.assertTrue(err.startswith(err_start), err)
                self.assertEqual("c.morvy!src/a.txt" in out, not err_start,
                                 out)

    def test_member_names_that_look_like_options(self):
        buf = io.BytesIO()
        with tarfile.open(fileobj=buf, mode="w") as t:
            for name in ("--output=x", "@list", "-c"):
                data = b"foo in %s\n" % name.encode()
                info = tarfile.TarInfo(name)
                info.size = len(data)
                t.addfile(info, io.BytesIO(data))
        path = self.put("o.morvy", MORVY_MAGIC + buf.getvalue())
        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply")
        self.assertEqual(rc, 0, err)
        self.assertIn("verified root/o.morvy\n", out)
        data, _ = read_members(path, "morvy")
        self.assertEqual(data, {"--output=x": b"bar in --output=x\n",
                                "@list": b"bar in @list\n",
                                "-c": b"bar in -c\n"})

    def test_console_reports_a_conflict(self):
        # A morvy whose first unpacking moves the archive's time: the
        # archive changes between the scan and the accept of one run.
        path = self.put("c.morvy", morvy_bytes())
        original = read_bytes(path)
        wrapper = os.path.join(self.dir, "morvy-touch")
        marker = os.path.join(self.dir, "touched")
        write_program(wrapper,
                      "#!/bin/sh\nif [ \"$1\" = -d ] && [ ! -e %s ]; then "
                      ": > %s; touch -d @5 \"$2\"; fi\nexec %s \"$@\"\n"
                      % (marker, marker, MORVY))
        self.env["MORVY_BIN"] = wrapper
        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply")
        self.assertEqual(rc, 0)
        self.assertTrue(out.endswith(
            "rebuilt 0 archive(s), 0 replacement(s), backup \n"
            "CONFLICT (changed on disk, skipped): root/c.morvy\n"), out)
        self.assertEqual(err, "-- 2 match(es) in 1 archive(s)\n"
                         "all selected archives conflicted\n")
        self.assertEqual(read_bytes(path), original)
        self.assertEqual(self.backups(), [])


if __name__ == "__main__":
    unittest.main()
