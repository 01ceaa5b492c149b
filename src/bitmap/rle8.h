// RLE8 pixel data (biCompression 1): decoded only as far as a record needs.
#pragma once

#include <cstdint>

namespace tileconv {

struct Rle8Picture {
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows are stored bottom-up
};

// The part of the picture that is kept: picture rows counted from the top,
// written to `pixels` top row first, `width` bytes per row. `pixels` must be
// zeroed, since pixels that the data never set are index 0.
struct Rle8Region {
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
bool decode_rle8(const std::uint8_t* data, std::int64_t size, const Rle8Picture& picture,
                 const Rle8Region& region);

}  // namespace tileconv
