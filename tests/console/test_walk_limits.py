"""A directory whose path is too long for the system: search and replace
name it on standard error and go on with the rest of the tree."""

import os

from support import ConsoleCase


class DeepPathTest(ConsoleCase):
    def make_deep_tree(self, top, levels):
        """`levels` nested 200-byte directory names below `top`, made one
        element at a time; returns the first one's path."""
        name = "d" * 200
        fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
        try:
            for _ in range(levels):
                os.mkdir(name, dir_fd=fd)
                nxt = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
                os.close(fd)
                fd = nxt
        finally:
            os.close(fd)
        return os.path.join(top, name)

    def test_deep_directory_is_warned_about_and_the_walk_goes_on(self):
        root = self.path("t")
        os.makedirs(root)
        first = self.make_deep_tree(root, os.pathconf(root, "PC_PATH_MAX") // 200 + 2)
        self.write("t/z.txt", b"foo\n")
        for args in (["search", root, "foo"], ["replace", root, "foo", "bar"]):
            with self.subTest(args[0]):
                r = self.run_console(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(f"{root}/z.txt".encode(), r.stdout)
                warning = [line for line in r.stderr.splitlines()
                           if line.startswith(b"warning: ")]
                self.assertEqual(len(warning), 1, r.stderr)
                self.assertTrue(warning[0].startswith(f"warning: {first}/".encode()))
                self.assertTrue(warning[0].endswith(b": File name too long; not searched"))
