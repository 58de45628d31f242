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
  // The smallest size the user may give the window; 0 for no limit.
  int min_width = 0;
  int min_height = 0;
  // WM_CLASS: the instance and class names a desktop matches the window to
  // its menu entry by (StartupWMClass); not set when empty.
  std::string res_name;
  std::string res_class;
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
// black border, the title, the class, position, size and minimum size
// hints, kShellEventMask and the WM_DELETE_WINDOW protocol, and maps it. Returns false with `err` set when
// the window cannot be created.
bool open_shell_window(Display* display, const ShellSpec& spec,
                       ShellWindow& out, std::string& err);

// Gives the window manager the position, size and minimum size of `spec`
// as WM_NORMAL_HINTS; for a window whose minimum size is known only once
// its widgets exist.
void set_size_hints(Display* display, Window window, const ShellSpec& spec);

}  // namespace torvane
