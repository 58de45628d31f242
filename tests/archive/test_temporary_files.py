"""The helper's temporary files: planted modules and links."""

import os
import unittest

from support import ArchiveTest, read_bytes, tar_bytes


class TemporaryFiles(ArchiveTest):

    def test_planted_module_and_links_are_not_used(self):
        self.put("a.tar", tar_bytes(""))
        marker = os.path.join(self.dir, "planted-ran")
        for where in (self.tmp, self.dir):
            with open(os.path.join(where, "tarfile.py"), "w") as f:
                f.write("open(%r, 'w').close()\n" % marker)
        victim = os.path.join(self.dir, "victim")
        with open(victim, "w") as f:
            f.write("keep")
        tmp = self.tmp

        def plant_links():
            # Runs in the child just before it becomes the console, so the
            # pid is the console's own.
            pid = os.getpid()
            for name in ("torvane-archive-%d.py" % pid,
                         "torvane-spec-%d.tsv" % pid):
                os.symlink(victim, os.path.join(tmp, name))

        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply", preexec_fn=plant_links)
        self.assertEqual(rc, 0, err)
        self.assertIn("verified root/a.tar\n", out)
        self.assertFalse(os.path.exists(marker))
        self.assertEqual(read_bytes(victim), b"keep")
        left = sorted(os.listdir(self.tmp))
        self.assertEqual(len(left), 3, left)  # the plants, nothing else
        self.assertIn("tarfile.py", left)
        for name in left:
            if name != "tarfile.py":
                self.assertTrue(os.path.islink(os.path.join(tmp, name)))

    def test_a_temporary_directory_others_may_swap_names_in_is_refused(self):
        # Another user who may rename names there could swap our script
        # for theirs; nothing is written there and TMPDIR is named.
        self.put("a.tar", tar_bytes(""))
        os.chmod(self.tmp, 0o777)
        rc, out, err = self.console("archive-search", "root", "foo")
        self.assertEqual(rc, 2, err)
        self.assertEqual(out, "")
        self.assertIn("cannot write the archive helper: others may rename or "
                      "remove names in the temporary directory %s; set TMPDIR"
                      " to a directory of your own\n" % self.tmp, err)
        self.assertEqual(os.listdir(self.tmp), [])


if __name__ == "__main__":
    unittest.main()
