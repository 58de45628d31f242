"""Morvy archives through the morvy program."""

import os
import subprocess
import unittest

from support import CrateseekTest, MORVY


@unittest.skipUnless(MORVY and os.access(MORVY, os.X_OK),
                     "morvy stand-in not built")
class MorvyTest(CrateseekTest):
    def test_members_through_the_morvy_program(self):
        src = os.path.join(self.dir, "src")
        os.makedirs(os.path.join(src, "b"))
        with open(os.path.join(src, "b", "two.txt"), "wb") as fh:
            fh.write(b"a Needle in morvy\n")
        with open(os.path.join(src, "one.txt"), "wb") as fh:
            fh.write(b"nothing\n")
        archive = os.path.join(self.dir, "set.morvy")
        subprocess.run([MORVY, "-c", archive, "one.txt", "b/two.txt"],
                       cwd=src, check=True, stdout=subprocess.DEVNULL)
        env = dict(self.env, MORVY_BIN=MORVY)
        rc, doc = self.json_run("list", archive, env=env)
        self.assertEqual(rc, 0)
        self.assertEqual([(m["path"], m["kind"]) for m in doc["members"]],
                         [("one.txt", "morvy"), ("b/two.txt", "morvy")])
        proc = self.run_cs("search", "Needle", archive, env=env)
        self.assertEqual(proc.out, archive + "!b/two.txt:1:3: "
                                             "a Needle in morvy\n")
        proc = self.run_cs("formats", env=env)
        self.assertIn("morvy-bin: " + os.path.abspath(MORVY), proc.out)

    def test_a_failing_morvy_program_is_reported(self):
        env = dict(self.env, MORVY_BIN=MORVY)
        proc = self.run_cs("list", self.put("bad.morvy", b"not morvy"),
                           env=env)
        self.assertEqual(proc.returncode, 2)
        warns = self.warnings(proc)
        self.assertEqual(len(warns), 1)
        self.assertTrue(warns[0].startswith("morvy list failed: morvy: "),
                        warns[0])
        self.assertEqual(os.listdir(self.tmp), [])


if __name__ == "__main__":
    unittest.main()
