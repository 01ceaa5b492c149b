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
  // the grey value (of `bit_depth` bits), or, where `colour` is not set,
  // the value of every channel.
  std::function<std::uint8_t(int k, int r)> pixel = [](int k, int r) {
    return static_cast<std::uint8_t>((k + 2 * r) % 16);
  };
  // RGB and RGBA pictures: the pixel's blue, green, red and alpha, 8 bits
  // each (a 16-bit sample is written as the value in its upper byte, and
  // 0xA5 in its lower one). The grey and alpha picture takes its alpha here.
  std::function<Colour(int k, int r)> colour;
  // tRNS: the alpha of each palette entry, or the transparent grey or RGB
  // value (one sample, or three) in the picture's bit depth.
  std::vector<std::uint8_t> trns_alpha;
  std::vector<std::uint16_t> trns_colour;
};

Bytes build_png(const PngRecipe& recipe);

// An 8-bit indexed PNG of any size, its rows compressed as they are made
// (build_png holds every row first): `row(r, out)` fills picture row r,
// `width` indices, top row first.
Bytes streamed_indexed_png(std::uint32_t width, std::uint32_t height, const std::vector<Colour>& palette,
                           const std::function<void(std::uint32_t r, std::uint8_t* out)>& row);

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
