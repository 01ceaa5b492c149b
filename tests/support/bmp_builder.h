// Builds BMP files in memory for the tests, in every header layout the
// program reads.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "source/source_file.h"

namespace tileconv::test {

using Bytes = std::vector<std::uint8_t>;
using Colour = std::array<std::uint8_t, 4>;  // blue, green, red, reserved

struct BmpRecipe {
  std::int32_t width = 16;
  std::int32_t height = 8;  // negative: top-down rows
  std::uint16_t depth = 8;
  std::uint32_t header_size = 40;
  std::uint32_t compression = 0;
  std::uint32_t colours_used = 0;  // biClrUsed as written
  int table_entries = 256;         // colour table entries actually written
  std::vector<Colour> colours;     // the first entries; the rest are zero
  // Pixel index of column k, picture row r (0 at the top).
  std::function<std::uint8_t(int k, int r)> pixel = [](int k, int r) {
    return static_cast<std::uint8_t>((k + 2 * r) % 16);
  };
  Bytes rle_data;  // the pixel data as written when compression is 1 or 2
  // 24- and 32-bit pictures: each pixel's blue, green, red and alpha (the
  // fourth byte of a 32-bit pixel, or what its alpha mask takes).
  std::function<Colour(int k, int r)> colour;
  // BI_BITFIELDS (compression 3) at 32 bits: the red, green, blue and alpha
  // masks, inside a header of 52 bytes and more (alpha from 56), right after
  // a 40-byte one.
  std::array<std::uint32_t, 4> masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
};

// Sixteen colours that exercise every bit of the palette word rule; their
// palette words are
// 0x0000 0x0F00 0x00F0 0x000F 0x0531 0x0FFF 0x0210 0x0888
// 0x036C 0x0DB9 0x0321 0x0ACE 0x0777 0x0000 0x0DEF 0x0E91.
std::vector<Colour> example_colours();

Bytes build_bmp(const BmpRecipe& recipe);

// RLE8 data of a picture `width` x `height` using every command: deltas over
// zeros, runs, absolute blocks, line ends, and an early end of bitmap.
Bytes encode_rle8(int width, int height, const std::function<std::uint8_t(int k, int r)>& pixel);

// RLE4 data of the same kind: deltas over zeros, runs of two alternating
// indices, absolute blocks of odd and even lengths with their padding, line
// ends and an early end of bitmap. Only the low 4 bits of each index count.
Bytes encode_rle4(int width, int height, const std::function<std::uint8_t(int k, int r)>& pixel);

// The example picture: 8-bit, `width` x `height`, pixel (k + 2r) mod 16,
// with the example colours.
Bytes example_bmp(std::int32_t width = 16, std::int32_t height = 8);

// A source file held in memory: exactly `bytes`.
SourceFile source_file_of(const Bytes& bytes);

Bytes from_hex(const std::string& hex);
Bytes to_bytes(const std::string& text);
std::string to_string(const Bytes& bytes);

void put_u16(Bytes& bytes, std::size_t offset, std::uint32_t value);
void put_u32(Bytes& bytes, std::size_t offset, std::uint32_t value);

}  // namespace tileconv::test
