// The backend's process-wide state: the display record, the drawable table
// and the one recursive mutex that guards them. Internal to backend_win32/.
//
// XIDs of drawables are table positions plus one; position 0 is the root
// window made by XOpenDisplay, so the root is always XID 1. Slots are never
// reused before XCloseDisplay: destroying a window or freeing a pixmap only
// releases its Win32 resources.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend_win32/xlib.h"

namespace vtx {

struct DrawableImpl {
  bool is_window = false;
  bool is_root = false;
  HWND hwnd = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  uint32_t* pixels = nullptr;
  // What the last request left in dc. Objects, colours and the raster
  // operation stay selected between requests, and a request changes only
  // what differs: under Wine selecting a font costs more than most drawing,
  // and the calls around a small shape cost more than the shape. Null
  // objects and a zero rop stand for "not known": the next request sets
  // them. A clip region is selected for its request only.
  struct Selected {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HFONT font = nullptr;
    COLORREF text = CLR_INVALID;
    COLORREF back = CLR_INVALID;
    int rop = 0;
    bool clipped = false;  // a request's clip region is selected
  } selected;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t depth = 32;
  uint32_t background = 0;
  uint32_t event_mask = 0;
  Atom protocol = 0;
  bool mapped = false;
  // The smallest client size the user may give the window (size hints);
  // 0 for no limit.
  int32_t min_width = 0;
  int32_t min_height = 0;
  uint32_t generation = 0;
  // What was drawn since the window was last presented: the next present
  // copies only this rectangle. Empty when nothing changed.
  RECT damage{0, 0, 0, 0};
};

}  // namespace vtx

struct _XDisplay {
  GC default_gc = nullptr;
  uint32_t request = 0;
  std::deque<XEvent> queue;
};

namespace vtx {

// Guards everything below; recursive, so a backend function may call
// another and a caller may hold it across calls with XLockDisplay.
std::recursive_mutex& mu();
using Lock = std::lock_guard<std::recursive_mutex>;

// The open display, or null.
extern Display* g_display;
extern std::vector<std::unique_ptr<DrawableImpl>> g_drawables;

// The drawable of an XID: null for 0, an XID beyond the table or an empty
// slot.
DrawableImpl* find_drawable(XID id);
// The drawable of an XID when it has a back buffer, else null.
DrawableImpl* find_buffer(XID id);

// The back buffer (drawable.cpp). make_dib gives the drawable a fresh
// width x height top-down 32-bit DIB selected into its own memory DC;
// false when it cannot be made (the drawable keeps what it had).
bool make_dib(DrawableImpl& d, int width, int height);
// Grows or shrinks the back buffer, keeping the old content in the
// top-left corner and filling new area with the background pixel. Nothing
// for a non-positive or unchanged size, or when the new DIB cannot be made.
void resize_dib(DrawableImpl& d, int width, int height);
// Deletes the DC and the bitmap and clears pixels and size.
void free_dib(DrawableImpl& d);
// Takes `font` out of every DC that holds it, so that it can be deleted.
void release_font(HFONT font);
// Fills the rectangle, clipped to the buffer, with a pixel value.
void fill_pixels(DrawableImpl& d, int x, int y, int width, int height,
                 uint32_t pixel);
// Adds a rectangle (clipped to the buffer) to what the next present copies.
void add_damage(DrawableImpl& d, RECT r);
// Copies what changed since the last present to a mapped window's client
// area in one block transfer (the whole buffer when `all`).
void present(DrawableImpl& d, bool all);
// Presents what changed in every mapped window: what XFlush does, and what
// reading or waiting for events does first, as Xlib flushes its requests
// then. Drawing calls never present, so a frame drawn with any number of
// calls reaches the screen in one copy per window.
void present_all();

// Appends an event with the next serial; dropped without a display.
void enqueue(XEvent ev);
// Takes every waiting Win32 message of this thread and dispatches it.
void pump_messages();
// The window procedure of the window class.
LRESULT CALLBACK wnd_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Another program emptied the clipboard this process owned: queues the
// SelectionClear (selection.cpp).
void clipboard_destroyed();
// The X state mask of the keyboard and the mouse buttons now.
unsigned state_mask();

// Keyboard (keyboard.cpp): the keysym of a virtual key, 0 for keys outside
// the table; the text a key press gives; both stored for XLookupString.
KeySym keysym_of(WPARAM vk, LPARAM lp);
void store_key(uint32_t serial, KeySym sym, bool press, WPARAM vk,
               LPARAM lp);

// Graphics contexts and fonts kept by the display (gc.cpp, font.cpp).
void free_all_gcs();
void free_all_fonts();
// The GDI font of a registered font id, or null.
HFONT font_handle(Font id);

// The name of the one window class, registered by XOpenDisplay.
const wchar_t* window_class();

// UTF-8 to UTF-16; a null pointer or text that does not convert gives "".
std::wstring widen(const char* text, int length);

// The outer size of a top-level window whose client area is width x height.
SIZE outer_size(int width, int height);

}  // namespace vtx
