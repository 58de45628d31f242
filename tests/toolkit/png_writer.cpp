/*
 * Builds the whole PNG in memory and writes it with one fwrite. write_png puts a filter byte
 * before each row, wraps the rows in stored deflate blocks and lays the signature and three chunks
 * around them. The two checksums cover different bytes: Adler-32 the unwrapped rows, CRC-32 the
 * type and data of a chunk. Numbers go out high byte first, except the block lengths, which
 * deflate wants low byte first.
 */
#include "tests/toolkit/png_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace torvane::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
  // Built on the first call and kept: entry i is the CRC remainder of the single byte i, low bit
  // first.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Reducing at each step keeps both sums below 65521, so neither overflows and each fits its 16-bit
// half. Empty data gives 1.
std::uint32_t adler32(const Bytes& data) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
}

void chunk(Bytes& out, const char type[4], const Bytes& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  // The length counts the data alone, while the CRC covers type and data, so the start is taken
  // after the length is written.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored (uncompressed) deflate blocks.
Bytes zlib_stored(const Bytes& raw) {
  Bytes z = {0x78, 0x01};
  std::size_t pos = 0;
  // 70000 bytes become blocks of 65535 and 4465, only the second marked last. The test comes at
  // the end so that empty input still gets its one final block.
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
    const bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    // The length again with its bits inverted, as the format demands: 4465 (0x1171) is stored as
    // 71 11 8E EE.
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  put32(z, adler32(raw));
  return z;
}

}  // namespace

bool write_png(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& rgb) {
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  if (width <= 0 || height <= 0 ||
      rgb.size() != row * static_cast<std::size_t>(height)) {
    return false;
  }
  Bytes raw;
  raw.reserve((row + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    const auto begin = rgb.begin() + static_cast<std::ptrdiff_t>(row * y);
    raw.insert(raw.end(), begin, begin + static_cast<std::ptrdiff_t>(row));
  }

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlib_stored(raw));
  chunk(png, "IEND", {});

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose comes first so that the file is closed even after a short write; it can also fail
  // itself, when the last buffered bytes do not reach the disk.
  return std::fclose(f) == 0 && written;
}

}  // namespace torvane::testing
