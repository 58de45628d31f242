"""A directory of the tree swapped for a link to elsewhere while the walk
runs leads nowhere outside the tree: the core's own walk, driven here in
this process, swaps it at the exact moment between a directory's listing
and the opening of what it listed."""

import os
import unittest

from support import CrateseekTest, load_core, zip_bytes


class WalkSwapTest(CrateseekTest):
    def setUp(self):
        super().setUp()
        self.core = load_core()
        self.tree = os.path.join(self.dir, "tree")
        self.put("tree/a.zip", zip_bytes([("a.txt", b"needle inside a\n")]))
        self.put("tree/sub/b.zip", zip_bytes([("b.txt", b"needle inside b\n")]))
        # Elsewhere: the same names, other content.
        self.put("elsewhere/a.zip", zip_bytes([("a.txt", b"needle OUTSIDE\n")]))
        self.put("elsewhere/b.zip", zip_bytes([("b.txt", b"needle OUTSIDE\n")]))
        self.put("elsewhere/sub/b.zip",
                 zip_bytes([("b.txt", b"needle OUTSIDE\n")]))

    def swap(self, name):
        """Puts a link to elsewhere (or to elsewhere/NAME for a file) in the
        place of tree/NAME."""
        place = os.path.join(self.tree, name)
        os.rename(place, place + ".moved")
        target = os.path.join(self.dir, "elsewhere")
        os.symlink(os.path.join(target, name) if name.endswith(".zip")
                   else target, place)

    def search(self, swap_after_listing):
        """The hits of a search of the tree, with swap_after_listing(path)
        called once each directory is listed."""
        core = self.core
        real = os.scandir

        class Listing:
            """A listing read whole, then the swap: what os.scandir gives,
            as an iterator and a context."""

            def __init__(self, where):
                with real(where) as it:
                    self.entries = iter(list(it))
                swap_after_listing(where)

            def __iter__(self):
                return self

            def __next__(self):
                return next(self.entries)

            def __enter__(self):
                return self

            def __exit__(self, *exc):
                return False

            def close(self):
                pass

        def listing(where="."):
            return Listing(where)

        args = core.build_parser().parse_args(
            core.reorder(["search", "needle", self.tree]))
        matcher = core.compile_pattern(args, "needle")
        run = core.Run(args)
        hits = []
        os.scandir = listing
        try:
            for inp in list(core.iter_inputs(run, [self.tree])):
                core.search_input(run, matcher, inp, hits)
        finally:
            os.scandir = real
        return [h.context for h in hits], run.errors

    def test_swaps_between_listing_and_opening(self):
        sub = os.path.join(self.tree, "sub")
        cases = [
            # (what is swapped, once which listing is done, hits kept)
            ("sub", self.tree, ["needle inside a"]),
            ("a.zip", self.tree, ["needle inside b"]),
            ("sub", sub, ["needle inside a"]),
        ]
        for name, after, kept in cases:
            with self.subTest(name=name, after=after):
                done = []

                def swap(where, name=name, after=after):
                    if not done and os.path.realpath(str(where)) == after:
                        done.append(1)
                        self.swap(name)

                # The walk lists by an open directory: its listing is of a
                # descriptor; a path listing is matched by name.
                fd_paths = {}
                real_open = os.open

                def tracking_open(path, flags, *a, dir_fd=None, **kw):
                    fd = real_open(path, flags, *a, dir_fd=dir_fd, **kw)
                    base = fd_paths.get(dir_fd, "") if dir_fd is not None \
                        else ""
                    fd_paths[fd] = os.path.join(base, path) if base \
                        else os.path.abspath(path)
                    return fd

                def swap_by_name(where):
                    swap(fd_paths.get(where, where)
                         if isinstance(where, int) else where)

                os.open = tracking_open
                try:
                    contexts, errors = self.search(swap_by_name)
                finally:
                    os.open = real_open
                self.assertTrue(done, "the swap was made")
                self.assertEqual(contexts, kept, errors)
                self.assertNotIn("needle OUTSIDE", contexts)
                # Put back for the next case.
                place = os.path.join(self.tree, name)
                os.unlink(place)
                os.rename(place + ".moved", place)


if __name__ == "__main__":
    unittest.main()
