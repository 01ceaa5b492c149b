// Pictures of many millions of pixels in files of a few hundred kilobytes,
// for the tests of memory: made row by row, never held whole.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "png_builder.h"

namespace tileconv::test {

// A picture of `side` x `side` in one colour.
inline Bytes one_colour_png(std::uint32_t side) {
  return streamed_indexed_png(side, side, {Colour{0, 0, 0, 0}},
                              [side](std::uint32_t, std::uint8_t* out) { std::memset(out, 0, side); });
}

// A picture of two palettes' colours, 31 in all, each of a 12-bit word of
// its own (black, which every palette shares, never shown): cells of colours 1 to 15 and cells of 16
// to 30 in turn along each row.
inline Bytes two_palette_png(std::uint32_t side) {
  std::vector<Colour> palette = {Colour{0, 0, 0, 0}};
  for (int c = 1; c <= 30; ++c) {
    palette.push_back(Colour{0x55, static_cast<std::uint8_t>(c / 16 * 17), static_cast<std::uint8_t>(c % 16 * 17), 0});
  }
  return streamed_indexed_png(side, side, palette, [side](std::uint32_t r, std::uint8_t* out) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const int colour = 1 + static_cast<int>((x % 8 + r % 8 * 8) % 15);
      out[x] = static_cast<std::uint8_t>(x / 8 % 2 == 0 ? colour : colour + 15);
    }
  });
}

}  // namespace tileconv::test
