// The one header through which the toolkit and the drawing helpers see
// Xlib. They call only the part of Xlib that the Windows build implements
// itself: displays, windows and events, graphics contexts, lines, arcs,
// rectangles, text with core fonts, pixmaps, images and colour allocation
// (tests/toolkit/check_xlib_subset.py holds the list and fails the test run
// on any other call). On Windows the backend supplies these same
// declarations; everywhere else they come from Xlib itself.
#pragma once

#ifdef _WIN32
#include "backend_win32/xlib.h"
#else
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif
