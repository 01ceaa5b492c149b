// RLE pixel data of BMP files: RLE8 (biCompression 1) and RLE4 (2),
// decoded only as far as a record needs.
#pragma once

#include <cstdint>

namespace tileconv {

struct RlePicture {
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows are stored bottom-up
  int bits = 8;             // 8 for RLE8, 4 for RLE4
};

// The part of the picture that is kept: picture rows counted from the top,
// written to `pixels` top row first, `width` bytes per row, one byte per
// pixel. `pixels` must be zeroed, since pixels that the data never set are
// index 0.
struct RleRegion {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint8_t* pixels = nullptr;
};

// Walks the whole stream up to its end-of-bitmap escape, checking every run,
// absolute block and delta against the picture. Returns false for damaged
// data: a command that would leave the picture, or data that end before the
// end-of-bitmap escape.
//
// A run of n gives n pixels: in RLE8 n times its byte, in RLE4 its two
// 4-bit halves in turn, the upper one first. An absolute block of n pixels
// holds n bytes (RLE8) or n half-bytes (RLE4, upper half first), padded to
// an even number of bytes.
bool decode_rle(const std::uint8_t* data, std::int64_t size, const RlePicture& picture, const RleRegion& region);

}  // namespace tileconv
