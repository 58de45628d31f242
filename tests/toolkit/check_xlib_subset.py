"""Checks that the toolkit, the drawing helpers and the windows call only
the part of Xlib that the Windows build implements itself.

    python3 -I check_xlib_subset.py [--xlib-headers DIR] SOURCE_DIR...

Scans the *.h and *.cpp files of each SOURCE_DIR (tests, test support and
the POSIX halves NAME_posix.cpp, which only X11 builds compile, excluded)
for calls: any function whose name starts with "X" (Xlib, Xft,
Xmb..., Xutf8...), and any function-like macro of Xlib.h or Xutil.h, must
be on the lists below. Prints each stray call as FILE:LINE: NAME and exits with 1 when
there is one, 0 otherwise.
"""

import argparse
import os
import re
import sys

ALLOWED_FUNCTIONS = frozenset("""
XOpenDisplay XCloseDisplay XInitThreads XLockDisplay XUnlockDisplay XFlush
XSync XNextRequest XQueryExtension XFree
XCreateSimpleWindow XMapWindow XUnmapWindow XDestroyWindow XStoreName
XSelectInput XSetWMProtocols XSetWMNormalHints XSetClassHint XResizeWindow XMoveWindow
XMoveResizeWindow XRaiseWindow XSetWindowBackground XClearWindow XClearArea
XGetWindowAttributes XGetGeometry
XPending XNextEvent XPeekEvent XCheckTypedEvent XCheckTypedWindowEvent
XCheckMaskEvent XSendEvent
XLookupString XLookupKeysym XKeysymToString XStringToKeysym
XInternAtom XGetAtomName
XSetSelectionOwner XGetSelectionOwner XConvertSelection XChangeProperty
XGetWindowProperty XDeleteProperty
XCreateGC XChangeGC XFreeGC XSetForeground XSetBackground XSetFont
XSetFunction XSetLineAttributes XSetClipMask XSetClipOrigin
XSetClipRectangles
XDrawPoint XDrawPoints XDrawLine XDrawSegments XDrawLines XDrawRectangle
XDrawRectangles XFillRectangle XFillRectangles XDrawArc XDrawArcs XFillArc
XFillArcs XFillPolygon XDrawString XDrawString16 XDrawImageString XCopyArea
XCreatePixmap XCreateBitmapFromData XFreePixmap
XCreateImage XDestroyImage XGetPixel XPutPixel XGetImage XPutImage
XLoadQueryFont XTextWidth XTextWidth16 XFreeFont
XAllocColor XQueryColor XAllocNamedColor
""".split())

# The display-record macros, which the Windows build provides as functions.
ALLOWED_MACROS = frozenset("""
DefaultScreen RootWindow BlackPixel WhitePixel DefaultDepth DefaultVisual
DefaultGC DefaultColormap DisplayWidth DisplayHeight
""".split())

SOURCE_SUFFIXES = (".h", ".cpp")
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
MACRO = re.compile(r"^\s*#\s*define\s+(\w+)\(", re.M)
# Comments, string and character literals, removed before looking for calls
# (newlines are kept so that line numbers stay right).
NOISE = re.compile(
    r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def strip_noise(text):
    return NOISE.sub(lambda m: "\n" * m.group(0).count("\n"), text)


def xlib_macros(header_dir):
    """The function-like macros that Xlib.h and Xutil.h define."""
    names = set()
    for header in ("Xlib.h", "Xutil.h"):
        path = os.path.join(header_dir, header)
        with open(path, encoding="latin-1") as f:
            names.update(MACRO.findall(f.read()))
    return names


def is_checked(name):
    if not name.endswith(SOURCE_SUFFIXES):
        return False
    stem = name.rsplit(".", 1)[0]
    return not stem.endswith(("_test", "_posix")) and stem != "testutil"


def stray_calls(path, macros):
    """(line, name) of every call in the file that is outside the subset."""
    with open(path, encoding="utf-8") as f:
        text = strip_noise(f.read())
    found = []
    for m in CALL.finditer(text):
        name = m.group(1)
        is_x_function = name.startswith("X")
        if is_x_function and name in ALLOWED_FUNCTIONS:
            continue
        if not is_x_function and (name not in macros or name in ALLOWED_MACROS):
            continue
        found.append((text.count("\n", 0, m.start()) + 1, name))
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--xlib-headers", default="/usr/include/X11")
    parser.add_argument("dirs", nargs="+")
    args = parser.parse_args(argv)
    macros = xlib_macros(args.xlib_headers)
    strays = 0
    checked = 0
    for d in args.dirs:
        for name in sorted(os.listdir(d)):
            if not is_checked(name):
                continue
            checked += 1
            path = os.path.join(d, name)
            for line, call in stray_calls(path, macros):
                print("%s:%d: %s is outside the Xlib subset" % (path, line, call))
                strays += 1
    if checked == 0:
        print("no sources found in %s" % ", ".join(args.dirs))
        return 1
    return 1 if strays else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
