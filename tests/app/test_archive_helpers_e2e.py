"""The window's archive helpers end with their scans: a scan overtaken by
typing, or cancelled, ends its helper and the scans the helper forked, and
closing the window mid-scan leaves no process of it behind."""

import io
import os
import sys
import tarfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from window_driver import Program, fixture_tree, xdotool  # noqa: E402
sys.path.insert(0, os.path.join(HERE, ".."))
import process_tree  # noqa: E402

# Members under the helper's size cap, enough of them that one scan takes
# seconds.
LINES = "".join("line %d some words to search through\n" % i
                for i in range(60000)).encode()


def big_tar():
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w:gz", compresslevel=1) as t:
        for k in range(30):
            info = tarfile.TarInfo("m%d.txt" % k)
            info.size = len(LINES)
            t.addfile(info, io.BytesIO(LINES))
    return out.getvalue()


class ArchiveHelpers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tar = big_tar()

    def setUp(self):
        self.tmp, self.root = fixture_tree(self, {"big.tar.gz": self.tar})
        self.p = Program([self.root, "--tab", "4", "--find",
                          "line 1[0-9]*5 some", "--pos", "0,0",
                          "--size", "1280x800"], self.tmp)
        self.addCleanup(self.p.stop)
        xdotool("windowfocus", "--sync", self.p.window)

    def below(self):
        return process_tree.descendants(self.p.proc.pid)

    def test_typing_over_scans_and_closing_leave_no_helper(self):
        self.assertTrue(process_tree.wait_until(lambda: self.below(), 10),
                        "no helper started")
        seen = set()
        for _ in range(3):
            seen |= set(self.below())
            xdotool("key", "--window", self.p.window, "BackSpace")
            time.sleep(0.6)  # past the debounce: each key overtakes a scan
        seen |= set(self.below())
        # Every overtaken scan's processes end while the window runs on.
        self.assertTrue(process_tree.wait_until(
            lambda: set(process_tree.alive(seen)) <= set(self.below()), 5),
            process_tree.alive(seen))
        seen |= set(self.below())
        self.p.close()
        self.assertTrue(process_tree.wait_until(
            lambda: not process_tree.alive(seen), 5),
            process_tree.alive(seen))


if __name__ == "__main__":
    unittest.main()
