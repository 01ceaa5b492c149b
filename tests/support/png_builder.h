// Builds PNG files in memory for the tests, through libspng's encoder, and
// takes them apart again to damage them on purpose.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bmp_builder.h"

namespace tileconv::test {

struct PngRecipe {
  std::uint32_t width = 16;
  std::uint32_t height = 8;
  int bit_depth = 8;
  int colour_type = 3;  // 3 indexed, 0 grey, 2 RGB, 4 grey and alpha, 6 RGBA
  bool interlaced = false;
  std::vector<Colour> palette;  // PLTE entries (blue, green, red, reserved), at least one
  // Sample of column k, picture row r (0 at the top): the palette index, or
  // for other colour types the value of every channel.
  std::function<std::uint8_t(int k, int r)> pixel = [](int k, int r) {
    return static_cast<std::uint8_t>((k + 2 * r) % 16);
  };
};

Bytes build_png(const PngRecipe& recipe);

// An 8-bit indexed PNG decoded: its size, indices (top row first) and
// palette (blue, green, red, 0); width 0 when it is not one.
struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes indices;
  std::vector<Colour> palette;
};

DecodedPng decode_png(const Bytes& png);

// A chunk: length, type, data, CRC.
Bytes png_chunk(const std::string& type, const Bytes& data);

// The PNG signature followed by these chunks.
Bytes png_file(const std::vector<Bytes>& chunks);

// The byte offset of the first chunk of `type` in a PNG file (its length
// field), or -1.
long find_png_chunk(const Bytes& png, const std::string& type);

}  // namespace tileconv::test
