/*
 * Finds a fixed string by jumping between occurrences of one chosen byte. The constructor picks
 * that byte by its rank in a table and keeps its offset in the needle; find() turns each hit back
 * into a possible start, which equal_at() confirms. Nothing changes after construction.
 */
#include "engine/match/literal_search.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "sys/ascii.h"

namespace torvane {

namespace {

// How common each byte value is in source code, as a rank from 0 (never
// seen) to 255 (the space), counted over C headers and Python sources.
constexpr uint8_t kByteRank[256] = {
      0,   1,   2,   3,   4,   5,   6,   7,   8, 193, 245,   9,  67, 161,  10,  11,
     12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,
    255, 163, 226, 205, 158, 164, 170, 219, 236, 237, 230, 173, 239, 211, 231, 207,
    215, 208, 206, 197, 190, 198, 187, 180, 185, 192, 225, 199, 179, 209, 191, 162,
    168, 221, 195, 220, 203, 232, 201, 200, 183, 223, 165, 184, 217, 202, 224, 216,
    212, 167, 218, 234, 228, 196, 186, 174, 194, 175, 166, 189, 182, 188, 157, 248,
    172, 247, 222, 243, 242, 254, 241, 229, 233, 250, 171, 214, 244, 235, 251, 246,
    240, 181, 249, 252, 253, 238, 210, 204, 213, 227, 176, 178, 169, 177, 160,  28,
    154, 141, 144, 129, 120, 130, 113, 138, 140, 106,  88, 108,  93,  80, 149, 142,
    115, 131,  89, 111, 155, 139, 146,  90,  94, 137,  99, 101, 133, 143, 107, 152,
    125, 112, 114,  96, 124, 126, 102, 119, 104, 127,  85,  78,  81,  83,  92,  86,
     95, 118, 105, 110,  97, 103,  98,  87, 151, 136,  84, 100, 134, 109, 116,  82,
     29,  42, 121, 147,  73,  76,  55,  54,  56,  64,  63,  52,  65,  51, 148, 122,
    156, 145,  58,  57,  53,  60,  77, 135, 132, 128,  59,  62,  47,  43,  50,  48,
    150, 117, 159, 123,  70,  91,  79,  75,  72,  71,  69,  66,  68,  61,  44,  74,
    153,  30,  31,  49,  32,  33,  45,  34,  35,  36,  37,  38,  39,  40,  41,  46,
};

bool ascii_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// Without case, letters are passed over because memchr looks for a single value. For "a_b" the
// ranks are 247, 248 and 222, so a case-sensitive search looks for the b at offset 2, and a
// case-insensitive one for the underscore at offset 1.
LiteralSearch::LiteralSearch(std::string needle, bool icase)
    : needle_(std::move(needle)), icase_(icase) {
  // One above the highest rank, so even a space can be chosen, and a value still at 256 means that
  // no byte qualified.
  int best = 256;
  for (size_t i = 0; i < needle_.size(); ++i) {
    const auto c = static_cast<unsigned char>(needle_[i]);
    if (icase_ && ascii_letter(c)) continue;
    if (kByteRank[c] < best) {
      best = kByteRank[c];
      rare_ = i;
    }
  }
  usable_ = best < 256;
}

// Needs as many readable bytes at `start` as the needle has; the bounds in find() see to that.
bool LiteralSearch::equal_at(const char* start) const {
  if (!icase_) return std::memcmp(start, needle_.data(), needle_.size()) == 0;
  for (size_t i = 0; i < needle_.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(start[i])) !=
        ascii_lower(static_cast<unsigned char>(needle_[i])))
      return false;
  }
  return true;
}

size_t LiteralSearch::find(std::string_view hay, size_t pos) const {
  const size_t n = needle_.size();
  // The size is tested first, since the subtraction would wrap around for a text shorter than the
  // needle.
  if (hay.size() < n || pos > hay.size() - n) return npos;
  const char* base = hay.data();
  // The rare byte of an occurrence lies in [first, last].
  const char* p = base + pos + rare_;
  // For 10 bytes of text, a needle of 3 and a rare offset of 1, this is offset 8, which belongs to
  // the last possible start, 7.
  const char* last = base + (hay.size() - n) + rare_;
  const char rare = needle_[rare_];
  while (p <= last) {
    const void* hit = std::memchr(p, rare, static_cast<size_t>(last - p) + 1);
    if (hit == nullptr) return npos;
    const char* start = static_cast<const char*>(hit) - rare_;
    if (equal_at(start)) return static_cast<size_t>(start - base);
    // Moves on by one byte, not by the needle's length, so that overlapping candidates are not
    // skipped.
    p = static_cast<const char*>(hit) + 1;
  }
  return npos;
}

}  // namespace torvane
