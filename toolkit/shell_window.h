// The top-level window of a program, made the same way for every window:
// its title, position and size (given to the window manager as size hints
// too), the input events the shell routes, and the close protocol.
#pragma once

#include <string>

#include "draw/xlib.h"

namespace torvane {

// The events a shell window asks for: keys, button presses and releases,
// pointer motion, exposure and structure changes (0x2804D).
constexpr long kShellEventMask = KeyPressMask | ButtonPressMask |
                                 ButtonReleaseMask | PointerMotionMask |
                                 ExposureMask | StructureNotifyMask;

// What a program asks of its top-level window.
struct ShellSpec {
  std::string title;
  int x = 0;
  int y = 0;
  int width = 1;   // clamped to 1..kMaxWindowSide
  int height = 1;  // likewise
  unsigned long background = 0;  // the window's background pixel
};

// The X resources of a top-level window, made before any widget.
struct ShellWindow {
  Display* display = nullptr;
  int screen = 0;
  Window window = 0;
  GC gc = nullptr;  // the screen's default GC
  Atom wm_delete = 0;
};

// Creates the window as `spec` says on the default screen, with a one-pixel
// black border, the title, position and size hints, kShellEventMask and the
// WM_DELETE_WINDOW protocol, and maps it. Returns false with `err` set when
// the window cannot be created.
bool open_shell_window(Display* display, const ShellSpec& spec,
                       ShellWindow& out, std::string& err);

}  // namespace torvane
