/*
 * Hashes a buffer held whole in memory. digest_hex runs the full 64-byte blocks through a compress
 * function straight from the input, then a padded copy of what remains, and prints the state as
 * hexadecimal. The two compress functions take the same state layout and block count, so either
 * can be passed in. sha256_hex chooses between them once, by what the CPU reports, and that choice
 * is all that is kept between calls.
 */
#include "sys/sha256.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define TORVANE_SHA_NI 1
#endif

namespace torvane {

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1,
    0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3,
    0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
    0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
    0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
    0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
    0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be from 1 to 31, since a shift by 32 is undefined; the callers here use 2 to 25.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Processes one 64-byte block into the running state `h`.
void compress_block(uint32_t h[8], const unsigned char* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    // Building the big-endian word from bytes works on any host byte order and alignment. The
    // bytes 61 62 63 80 give 0x61626380.
    w[i] = (uint32_t{block[4 * i]} << 24) | (uint32_t{block[4 * i + 1]} << 16) |
           (uint32_t{block[4 * i + 2]} << 8) | uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  // The eighth working variable is k because h already names the state. Sums wrap modulo 2^32, as
  // the algorithm requires.
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
  uint32_t e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
    uint32_t ch = (e & f) ^ (~e & g);
    uint32_t t1 = k + s1 + ch + kRound[i] + w[i];
    uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
    uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
    uint32_t t2 = s0 + maj;
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The block's result is added to the state it started from, which chains the blocks together.
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += k;
}

void compress_generic(uint32_t h[8], const unsigned char* p, size_t blocks) {
  for (size_t i = 0; i < blocks; ++i) compress_block(h, p + 64 * i);
}

#ifdef TORVANE_SHA_NI
// The same rounds on the x86 SHA extensions. The state is kept as the
// register pairs ABEF and CDGH that the round instructions work on; each
// step of the loop does four rounds and extends the message schedule.
__attribute__((target("sha,sse4.1,ssse3"))) void compress_sha_ni(
    uint32_t h[8], const unsigned char* p, size_t blocks) {
  // Reverses the bytes within each 32-bit lane, since the message words are big-endian and the
  // lanes little-endian.
  const __m128i kByteSwap =
      _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[0]));
  __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[4]));
  tmp = _mm_shuffle_epi32(tmp, 0xB1);          // CDAB
  state1 = _mm_shuffle_epi32(state1, 0x1B);    // EFGH
  __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);  // ABEF
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);       // CDGH

  for (size_t b = 0; b < blocks; ++b, p += 64) {
    const __m128i abef = state0, cdgh = state1;
    __m128i w[4];
#pragma GCC unroll 16
    // Sixteen steps of four rounds make the 64 rounds. w is a ring of four registers: at step i,
    // w[i % 4] holds message words 4i to 4i+3, so step 5 finds words 20 to 23 in w[1].
    for (int i = 0; i < 16; ++i) {
      if (i < 4) {
        w[i] = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)),
            kByteSwap);
      }
      __m128i msg = _mm_add_epi32(
          w[i % 4],
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * i])));
      // Two rounds, using the low two lanes of msg. The result is the new ABEF and the old ABEF
      // serves as the new CDGH, so the registers swap roles here and swap back at the second call.
      state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
      // Finishes the words of step i+1, which msg1 began earlier: adds the words seven places
      // back, then msg2 adds the part that depends on the two words before. Steps 3 to 14 produce
      // words 16 to 63.
      if (i >= 3 && i <= 14) {
        __m128i& next = w[(i + 1) % 4];
        next = _mm_add_epi32(next, _mm_alignr_epi8(w[i % 4], w[(i + 3) % 4], 4));
        next = _mm_sha256msg2_epu32(next, w[i % 4]);
      }
      // Brings the upper two lanes down for the second pair of rounds.
      msg = _mm_shuffle_epi32(msg, 0x0E);
      state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
      // Starts the words of step i+3 in the register of step i-1. This has to follow the alignr
      // above, which still reads the old words there.
      if (i >= 1 && i <= 12) {
        w[(i + 3) % 4] = _mm_sha256msg1_epu32(w[(i + 3) % 4], w[i % 4]);
      }
    }
    state0 = _mm_add_epi32(state0, abef);
    state1 = _mm_add_epi32(state1, cdgh);
  }

  tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
  state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
  state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
  state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[0]), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[4]), state1);
}

// Checks each extension named in compress_sha_ni's target attribute, as running it without one
// would be an illegal instruction. A CPUID leaf the CPU lacks counts as no support.
bool cpu_has_sha_ni() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return ssse3 && sse41 && (b & (1u << 29));
}
#endif

using CompressFn = void (*)(uint32_t h[8], const unsigned char* p,
                            size_t blocks);

CompressFn best_compress() {
#ifdef TORVANE_SHA_NI
  if (cpu_has_sha_ni()) return compress_sha_ni;
#endif
  return compress_generic;
}

std::string digest_hex(std::string_view data, CompressFn compress) {
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  size_t n = data.size();
  // For 150 bytes, full is 128 and 22 bytes are left for the tail.
  size_t full = n - n % 64;
  if (full) compress(h, p, full / 64);

  // Padding: a 1 bit, zeros, then the message length in bits as a 64-bit
  // big-endian number, filling one or two final blocks.
  unsigned char tail[128] = {};
  size_t rest = n - full;
  if (rest) std::memcpy(tail, p + full, rest);
  tail[rest] = 0x80;
  // The 0x80 byte and the 8 length bytes must fit after the rest: 55 + 1 + 8 fills one block
  // exactly, while 56 needs a second.
  size_t tail_len = rest < 56 ? 64 : 128;
  uint64_t bits = static_cast<uint64_t>(n) * 8;
  for (int i = 0; i < 8; ++i) {
    // Written from the last byte backwards: a 3-byte message has 24 bits, so the final byte is
    // 0x18.
    tail[tail_len - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  }
  compress(h, tail, tail_len / 64);

  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(64, '0');
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      // j = 0 shifts by 28 and so takes the most significant digit.
      out[8 * i + j] = kHex[(h[i] >> (28 - 4 * j)) & 0xf];
    }
  }
  return out;
}

}  // namespace

std::string sha256_hex(std::string_view data) {
  // Initialised on the first call only, and the language makes that safe when threads race to it.
  static const CompressFn compress = best_compress();
  return digest_hex(data, compress);
}

std::string sha256_hex_generic(std::string_view data) {
  return digest_hex(data, compress_generic);
}

}  // namespace torvane
