// Keyboard translation: the keysym of a key follows a fixed table of
// virtual keys (the US layout), while the text it types follows the user's
// keyboard layout. Both are kept under the key event's serial for
// XLookupString.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "backend_win32/state.h"

namespace vtx {

namespace {

// Serial S holds the text of a key press; S + 0x80000000 its keysym.
constexpr uint32_t kSymBit = 0x80000000u;
// Key texts older than this many serials are dropped once the map is twice
// that size: XLookupString is asked about the events just taken.
constexpr uint32_t kKeepSerials = 4096;

std::unordered_map<uint32_t, std::string> g_key_text;
uint32_t g_newest = 0;

bool down(int vk) { return GetKeyState(vk) < 0; }

// The punctuation keys of the US layout, unshifted and shifted.
struct Punct {
  WPARAM vk;
  KeySym plain;
  KeySym shifted;
};
constexpr Punct kPunct[] = {
    {VK_OEM_1, 0x3B, 0x3A},      {VK_OEM_PLUS, 0x3D, 0x2B},
    {VK_OEM_COMMA, 0x2C, 0x3C},  {VK_OEM_MINUS, 0x2D, 0x5F},
    {VK_OEM_PERIOD, 0x2E, 0x3E}, {VK_OEM_2, 0x2F, 0x3F},
    {VK_OEM_3, 0x60, 0x7E},      {VK_OEM_4, 0x5B, 0x7B},
    {VK_OEM_5, 0x5C, 0x7C},      {VK_OEM_6, 0x5D, 0x7D},
    {VK_OEM_7, 0x27, 0x22},
};

// Virtual keys with one keysym whatever the modifiers.
struct Fixed {
  WPARAM vk;
  KeySym sym;
};
constexpr Fixed kFixed[] = {
    {VK_BACK, XK_BackSpace}, {VK_SHIFT, XK_Shift_L},
    {VK_CONTROL, XK_Control_L}, {VK_MENU, XK_Alt_L},
    {VK_CAPITAL, XK_Caps_Lock}, {VK_ESCAPE, XK_Escape},
    {VK_SPACE, XK_space},    {VK_PRIOR, XK_Page_Up},
    {VK_NEXT, XK_Page_Down}, {VK_END, XK_End},
    {VK_HOME, XK_Home},      {VK_LEFT, XK_Left},
    {VK_UP, XK_Up},          {VK_RIGHT, XK_Right},
    {VK_DOWN, XK_Down},      {VK_INSERT, XK_Insert},
    {VK_DELETE, XK_Delete},  {VK_MULTIPLY, XK_KP_Multiply},
    {VK_ADD, XK_KP_Add},     {VK_SUBTRACT, XK_KP_Subtract},
    {VK_DECIMAL, XK_KP_Decimal}, {VK_DIVIDE, XK_KP_Divide},
};

struct Named {
  const char* name;
  KeySym sym;
};
constexpr Named kNames[] = {
    {"BackSpace", 0xFF08}, {"Tab", 0xFF09},     {"Return", 0xFF0D},
    {"Escape", 0xFF1B},    {"Home", 0xFF50},    {"Left", 0xFF51},
    {"Up", 0xFF52},        {"Right", 0xFF53},   {"Down", 0xFF54},
    {"Page_Up", 0xFF55},   {"Page_Down", 0xFF56}, {"End", 0xFF57},
    {"Insert", 0xFF63},    {"Delete", 0xFFFF},
};

void forget_old(uint32_t serial) {
  g_newest = serial;
  if (g_key_text.size() < 4 * kKeepSerials) return;
  for (auto it = g_key_text.begin(); it != g_key_text.end();) {
    const uint32_t s = it->first & ~kSymBit;
    if (g_newest - s > kKeepSerials) {
      it = g_key_text.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

KeySym keysym_of(WPARAM vk, LPARAM lp) {
  const bool shift = down(VK_SHIFT);
  if (vk == VK_TAB) return shift ? XK_ISO_Left_Tab : XK_Tab;
  if (vk == VK_RETURN) {
    return (HIWORD(lp) & KF_EXTENDED) != 0 ? XK_KP_Enter : XK_Return;
  }
  if (vk >= '0' && vk <= '9') return vk;
  if (vk >= 'A' && vk <= 'Z') {
    const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    return shift != caps ? vk : vk + 0x20;
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return XK_KP_0 + (vk - VK_NUMPAD0);
  if (vk >= VK_F1 && vk <= VK_F24) return XK_F1 + (vk - VK_F1);
  for (const Fixed& f : kFixed) {
    if (f.vk == vk) return f.sym;
  }
  for (const Punct& p : kPunct) {
    if (p.vk == vk) return shift ? p.shifted : p.plain;
  }
  return 0;
}

void store_key(uint32_t serial, KeySym sym, bool press, WPARAM vk,
               LPARAM lp) {
  forget_old(serial);
  g_key_text[serial + kSymBit] = std::to_string(sym);
  if (!press) return;
  BYTE keys[256];
  wchar_t wide[8] = {};
  int n = 0;
  if (GetKeyboardState(keys)) {
    // The scan code with the extended-key bit (0x100), as the message has it.
    const UINT scan = HIWORD(lp) & (0xFF | KF_EXTENDED);
    n = ToUnicodeEx(static_cast<UINT>(vk), scan, keys, wide, 7, 0,
                    GetKeyboardLayout(0));
  }
  char text[32] = {};
  int bytes = 0;
  if (n > 0) {
    bytes = WideCharToMultiByte(CP_UTF8, 0, wide, n, text, 31, nullptr,
                                nullptr);
    if (bytes < 0) bytes = 0;
  }
  g_key_text[serial] = std::string(text, static_cast<size_t>(bytes));
}

}  // namespace vtx

using namespace vtx;

extern "C" {

int XLookupString(XKeyEvent* event, char* buffer, int length, KeySym* keysym,
                  XComposeStatus*) {
  Lock lock(mu());
  if (event == nullptr) return 0;
  const uint32_t serial = static_cast<uint32_t>(event->serial);
  if (keysym != nullptr) {
    auto it = g_key_text.find(serial + kSymBit);
    *keysym = it != g_key_text.end()
                  ? static_cast<KeySym>(std::stoul(it->second))
                  : 0;
  }
  auto it = g_key_text.find(serial);
  if (it == g_key_text.end() || buffer == nullptr || length <= 0) return 0;
  const int n = std::min(length, static_cast<int>(it->second.size()));
  std::memcpy(buffer, it->second.data(), static_cast<size_t>(n));
  return n;
}

KeySym XLookupKeysym(XKeyEvent* event, int) {
  KeySym sym = 0;
  XLookupString(event, nullptr, 0, &sym, nullptr);
  return sym;
}

char* XKeysymToString(KeySym keysym) {
  thread_local char buffer[16];
  for (const Named& n : kNames) {
    if (n.sym == keysym) {
      std::snprintf(buffer, sizeof buffer, "%s", n.name);
      return buffer;
    }
  }
  if (keysym >= 32 && keysym <= 126) {
    buffer[0] = static_cast<char>(keysym);
    buffer[1] = '\0';
    return buffer;
  }
  if (keysym >= 0xFFBE && keysym <= 0xFFE0) {
    std::snprintf(buffer, sizeof buffer, "F%lu", keysym - 0xFFBD);
    return buffer;
  }
  return nullptr;
}

KeySym XStringToKeysym(const char* name) {
  if (name == nullptr || name[0] == '\0') return 0;
  for (const Named& n : kNames) {
    if (std::strcmp(n.name, name) == 0) return n.sym;
  }
  if (std::strcmp(name, "space") == 0) return 0x20;
  if (name[1] == '\0') return static_cast<unsigned char>(name[0]);
  return 0;
}

// The virtual-key code that produces the keysym (without modifiers, or
// with Shift for the shifted punctuation and Tab's ISO_Left_Tab); 0 for
// keysyms no key of the table gives.
KeyCode XKeysymToKeycode(Display*, KeySym keysym) {
  if (keysym == XK_Tab || keysym == XK_ISO_Left_Tab) return VK_TAB;
  if (keysym == XK_Return || keysym == XK_KP_Enter) return VK_RETURN;
  if (keysym >= '0' && keysym <= '9') return static_cast<KeyCode>(keysym);
  if (keysym >= 'A' && keysym <= 'Z') return static_cast<KeyCode>(keysym);
  if (keysym >= 'a' && keysym <= 'z') return static_cast<KeyCode>(keysym - 0x20);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
    return static_cast<KeyCode>(VK_NUMPAD0 + (keysym - XK_KP_0));
  }
  if (keysym >= XK_F1 && keysym <= XK_F1 + 23) {
    return static_cast<KeyCode>(VK_F1 + (keysym - XK_F1));
  }
  for (const Fixed& f : kFixed) {
    if (f.sym == keysym) return static_cast<KeyCode>(f.vk);
  }
  for (const Punct& p : kPunct) {
    if (p.plain == keysym || p.shifted == keysym) {
      return static_cast<KeyCode>(p.vk);
    }
  }
  return 0;
}

}  // extern "C"
