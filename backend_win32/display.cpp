// The display connection, the screen functions and locking.
#include <cstdlib>
#include <string>

#include "backend_win32/state.h"

namespace vtx {

Display* g_display = nullptr;
// Slot i holds XID i + 1, with the root in slot 0. Freeing a pixmap must leave its slot in place,
// or later XIDs would shift.
std::vector<std::unique_ptr<DrawableImpl>> g_drawables;

// Recursive because locked functions call one another, as XSync does XFlush, and because a caller
// may hold XLockDisplay around other calls.
std::recursive_mutex& mu() {
  static std::recursive_mutex m;
  return m;
}

// 0 is refused before the subtraction, where it would wrap around. XID 1 reads slot 0.
DrawableImpl* find_drawable(XID id) {
  if (id == 0 || id > g_drawables.size()) return nullptr;
  return g_drawables[id - 1].get();
}

DrawableImpl* find_buffer(XID id) {
  DrawableImpl* d = find_drawable(id);
  return d != nullptr && d->pixels != nullptr ? d : nullptr;
}

// The first call measures, the second converts. Invalid UTF-8 gives an empty string. A negative
// length means zero-terminated text and counts the zero: "ab" with -1 measures 3, and the last one
// is dropped.
std::wstring widen(const char* text, int length) {
  if (text == nullptr || length == 0) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text,
                                    length, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, out.data(),
                      n);
  if (length < 0 && !out.empty()) out.pop_back();  // the terminating zero
  return out;
}

namespace {

constexpr wchar_t kClassName[] = L"VantorXWin32";

// A failed registration leaves `done` false, so the next XOpenDisplay tries again. The class
// outlives XCloseDisplay.
void register_class() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = wnd_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // With no brush, Windows does not erase the window before painting.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kClassName;
  done = RegisterClassExW(&wc) != 0 ||
         GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

const wchar_t* window_class() { return kClassName; }

}  // namespace vtx

using namespace vtx;

extern "C" {

Display* XOpenDisplay(const char*) {
  Lock lock(mu());
  if (g_display != nullptr) return g_display;
  g_display = new _XDisplay();
  auto root = std::make_unique<DrawableImpl>();
  root->is_root = true;
  make_dib(*root, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  // The root must be the first entry to become XID 1, which XCreateGC is given just below.
  g_drawables.push_back(std::move(root));
  register_class();
  g_display->default_gc = XCreateGC(g_display, 1, 0, nullptr);
  return g_display;
}

int XCloseDisplay(Display* display) {
  Lock lock(mu());
  if (display == nullptr || display != g_display) return 0;
  // DestroyWindow calls wnd_proc before it returns, so the table is cleared after the loop and not
  // during it.
  for (auto& d : g_drawables) {
    if (d->hwnd != nullptr) DestroyWindow(d->hwnd);
    d->hwnd = nullptr;
    free_dib(*d);
  }
  g_drawables.clear();
  free_all_fonts();
  free_all_gcs();
  delete g_display;
  g_display = nullptr;
  return 0;
}

Status XInitThreads(void) { return 1; }

void XLockDisplay(Display*) { mu().lock(); }

void XUnlockDisplay(Display*) { mu().unlock(); }

int XFlush(Display* display) {
  Lock lock(mu());
  // A flush counts as a request, so the number XNextRequest gives next is one higher.
  if (display != nullptr) ++display->request;
  present_all();
  return 0;
}

int XSync(Display* display, Bool discard) {
  Lock lock(mu());
  // Pumped before the discard, so that events queued by the pump are dropped too.
  pump_messages();
  if (discard && g_display != nullptr) g_display->queue.clear();
  return XFlush(display);
}

unsigned long XNextRequest(Display* display) {
  if (display == nullptr) return 0;
  return ++display->request;
}

Bool XQueryExtension(Display*, const char*, int* major_opcode,
                     int* first_event, int* first_error) {
  if (major_opcode != nullptr) *major_opcode = 0;
  if (first_event != nullptr) *first_event = 0;
  if (first_error != nullptr) *first_error = 0;
  return False;
}

int XFree(void* data) {
  // Memory handed to callers for XFree must therefore come from malloc or calloc.
  std::free(data);
  return 1;
}

int VTXDefaultScreen(Display*) { return 0; }
Window VTXRootWindow(Display*, int) { return 1; }
unsigned long VTXBlackPixel(Display*, int) { return 0; }
unsigned long VTXWhitePixel(Display*, int) { return 0xFFFFFF; }
int VTXDefaultDepth(Display*, int) { return 32; }
Visual* VTXDefaultVisual(Display* display, int) {
  // The display pointer serves as a mere token and must not be read as a Visual.
  return reinterpret_cast<Visual*>(display);
}
GC VTXDefaultGC(Display* display, int) {
  return display != nullptr ? display->default_gc : nullptr;
}
Colormap VTXDefaultColormap(Display*, int) { return 1; }
int VTXDisplayWidth(Display*, int) { return GetSystemMetrics(SM_CXSCREEN); }
int VTXDisplayHeight(Display*, int) { return GetSystemMetrics(SM_CYSCREEN); }
int VTXScreenCount(Display*) { return 1; }

}  // extern "C"
