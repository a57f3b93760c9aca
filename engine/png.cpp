/*
 * Turns RGBA rows into a complete PNG file in memory. encodePng() filters the rows, compresses
 * them with zlib as one block and wraps the result in the header, data and end chunks; chunk()
 * adds the length and checksum each of them needs.
 */
#include "png.h"

#include <zlib.h>

#include <cstring>
#include <string>

namespace eng {

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v >> 24));
  out.push_back(std::uint8_t(v >> 16));
  out.push_back(std::uint8_t(v >> 8));
  out.push_back(std::uint8_t(v));
}

// The length counts the data alone, while the checksum covers the type and the data, which is why
// start is taken after the length.
void chunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t size) {
  put32(out, std::uint32_t(size));
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
  put32(out, std::uint32_t(crc));
}

}  // namespace

std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) return {};
  const std::size_t row = std::size_t(width) * 4;
  // Each row gets the "Up" filter (the difference to the row above), which suits pictures and
  // costs little.
  std::vector<std::uint8_t> raw((row + 1) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* dst = raw.data() + std::size_t(y) * (row + 1);
    const std::uint8_t* src = rgba.data() + std::size_t(y) * row;
    if (y == 0) {
      dst[0] = 0;
      std::memcpy(dst + 1, src, row);
    } else {
      dst[0] = 2;
      const std::uint8_t* up = src - row;
      // Differences wrap at 256: 10 below 20 is stored as 246, and a reader gets (246 + 20) mod
      // 256 = 10.
      for (std::size_t i = 0; i < row; ++i) dst[1 + i] = std::uint8_t(src[i] - up[i]);
    }
  }
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  // packedSize goes in as the room available and comes out as the bytes used, which the data chunk
  // then takes.
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6) != Z_OK) return {};

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::uint8_t header[13];
  for (int i = 0; i < 4; ++i) {
    // PNG numbers are big-endian: a width of 300 becomes 0, 0, 1, 44.
    header[i] = std::uint8_t(std::uint32_t(width) >> (24 - 8 * i));
    header[4 + i] = std::uint8_t(std::uint32_t(height) >> (24 - 8 * i));
  }
  header[8] = 8;   // bits a channel
  header[9] = 6;   // RGBA
  header[10] = 0;  // deflate
  header[11] = 0;  // adaptive filtering
  header[12] = 0;  // no interlace
  chunk(out, "IHDR", header, sizeof header);
  chunk(out, "IDAT", packed.data(), packedSize);
  chunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace eng
