/*
 * Answers colour requests from an open-addressed table and asks the X server on a miss. Lookup and
 * insertion start from the same hash and step through the slots in the same order. Slots are
 * released only all together, so reaching an unused one proves that the colour is absent.
 */
#include "draw/color_cache.h"

#include <cstddef>
#include <cstdint>

#include "draw/cache_switch.h"

namespace xf {
namespace {

constexpr std::size_t kSlots = 2048;
// More entries than this in use and the next new colour empties the table.
constexpr std::size_t kResetAbove = 1536;

struct Slot {
  Display* display = nullptr;
  int screen = 0;
  int key = 0;
  unsigned long pixel = 0;
  bool used = false;
};

Slot g_slots[kSlots];
std::size_t g_used = 0;

// Multiplies in unsigned 32-bit arithmetic, where a large product wraps; a signed overflow would
// be undefined.
std::uint64_t slot_hash(Display* display, int screen, int key) {
  std::uint64_t h =
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(display)) >>
      4;
  // The screen's product is taken as a signed 32-bit value, the key's as an
  // unsigned one.
  h ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(
      static_cast<std::int32_t>(static_cast<std::uint32_t>(screen) * 40503u)));
  h ^=
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(key) * 2654435761u);
  return h;
}

}  // namespace

unsigned long alloc_color_cached(Display* display, int screen, int r, int g,
                                 int b) {
  // Masking lets equal low bytes share an entry: a red of 267 is stored as 11, and -1 as 255.
  const int key = ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
  const bool caching = caching_enabled();
  const std::uint64_t h = slot_hash(display, screen, key);
  if (caching) {
    for (std::size_t i = 0; i < kSlots; ++i) {
      const Slot& s = g_slots[(h + i) % kSlots];
      if (!s.used) break;
      if (s.display == display && s.screen == screen && s.key == key) {
        return s.pixel;
      }
    }
  }

  XColor color{};
  color.red = static_cast<unsigned short>((r & 0xFF) << 8);
  color.green = static_cast<unsigned short>((g & 0xFF) << 8);
  color.blue = static_cast<unsigned short>((b & 0xFF) << 8);
  color.flags = DoRed | DoGreen | DoBlue;
  if (!XAllocColor(display, DefaultColormap(display, screen), &color)) {
    return BlackPixel(display, screen);
  }
  if (!caching) return color.pixel;

  // Tested before storing, so at most 1537 slots are ever used and at least 511 stay free to end a
  // probe. Clearing the flags is enough, since storing overwrites the whole slot.
  if (g_used > kResetAbove) {
    for (Slot& s : g_slots) s.used = false;
    g_used = 0;
  }
  for (std::size_t i = 0; i < kSlots; ++i) {
    Slot& s = g_slots[(h + i) % kSlots];
    if (s.used) continue;
    s = Slot{display, screen, key, color.pixel, true};
    ++g_used;
    break;
  }
  return color.pixel;
}

}  // namespace xf
