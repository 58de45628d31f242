"""The gallery drawn by the Windows build under Wine beside the Linux
build's on X, compared pixel by pixel.

GALLERY_BIN is the Windows gallery, WINE the program that runs it,
TORVANE_LINUX_GALLERY the Linux build's gallery (the test reports itself
skipped without it); DISPLAY names the X server both draw on. The four
pictures are kept in SCREENSHOT_DIR for a person to look at:
gallery-wine.png and gallery-x11.png with their text, and the same without
text (-text-free.png).

The two fonts differ (Wine's stand-in for the fixed font is wider, taller
and smoothed), so the pictures with text differ wherever text, a selection
or a cursor is. The text-free frames hold everything else the gallery
draws, laid out the same on both, and must be equal pixel for pixel except
in the zones around a line's far end, where the Windows backend draws the
end point and X stops before it (the gallery names them, see
raster_zones.h). Arcs and wide lines have no zones: every rounded corner,
its fill and its outline, every focus ring and check mark must cover
exactly the pixels X covers. Overlapping zones make one place; in each
place both pictures must use the same colours, so a line may end a pixel
later but cannot go missing."""

import os
import subprocess
import unittest

from png_reader import read_png

LINUX_GALLERY = os.environ.get("TORVANE_LINUX_GALLERY", "")
SHOT_DIR = os.environ.get("SCREENSHOT_DIR", ".")


def draw(command, name):
    """Runs one gallery; (widget lines, zones, picture, text-free
    picture)."""
    png = os.path.join(SHOT_DIR, "gallery-%s.png" % name)
    bare = os.path.join(SHOT_DIR, "gallery-%s-text-free.png" % name)
    for path in (png, bare):
        if os.path.exists(path):
            os.remove(path)
    out = subprocess.run(command + [png, bare], capture_output=True,
                         text=True, check=True, timeout=180).stdout
    widgets, zones = [], []
    for line in out.splitlines():
        fields = line.split()
        if fields[0] == "zone":
            zones.append(tuple(int(v) for v in fields[1:]))
        else:
            widgets.append(tuple(fields))
    return widgets, zones, read_png(png)[2], read_png(bare)[2]


def places(zones, width, height):
    """The zones' pixels, overlapping zones joined into one set."""
    sets = []
    for x1, y1, x2, y2 in zones:
        pixels = {(x, y) for y in range(max(y1, 0), min(y2, height))
                  for x in range(max(x1, 0), min(x2, width))}
        for other in [s for s in sets if s & pixels]:
            sets.remove(other)
            pixels |= other
        sets.append(pixels)
    return sets


@unittest.skipUnless(LINUX_GALLERY and os.access(LINUX_GALLERY, os.X_OK),
                     "no Linux gallery to compare with (TORVANE_LINUX_GALLERY)")
class WineGallery(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = draw([os.environ["WINE"], os.environ["GALLERY_BIN"]],
                        "wine")
        cls.x11 = draw([LINUX_GALLERY], "x11")

    def test_same_widgets_in_the_same_places(self):
        self.assertEqual(self.wine[:2], self.x11[:2])
        self.assertEqual(len(self.wine[2]), len(self.x11[2]))
        self.assertEqual(len(self.wine[2][0]), len(self.x11[2][0]))

    def test_text_free_frames_differ_only_in_their_zones(self):
        wine, x11 = self.wine[3], self.x11[3]
        height, width = len(x11), len(x11[0])
        joined = places(self.x11[1], width, height)
        in_zone = set().union(*joined)
        outside = [(x, y, wine[y][x], x11[y][x])
                   for y in range(height) for x in range(width)
                   if wine[y][x] != x11[y][x] and (x, y) not in in_zone]
        self.assertEqual(outside[:20], [], "%d pixels (x, y, Wine, X) differ"
                         % len(outside))
        for pixels in joined:
            self.assertEqual({wine[y][x] for x, y in pixels},
                             {x11[y][x] for x, y in pixels},
                             "colours of the place at %r" % (min(pixels),))

    def test_text_is_drawn_where_x_draws_it(self):
        def texted(picture, bare, widget):
            x1, y1, x2, y2 = (int(v) for v in widget[1:5])
            return any(picture[y][x] != bare[y][x]
                       for y in range(y1, y2) for x in range(x1, x2))
        for widget in self.x11[0]:
            self.assertEqual(texted(*self.wine[2:], widget),
                             texted(*self.x11[2:], widget), widget)


if __name__ == "__main__":
    unittest.main()
