// Indexed PNG sources (colour type 3, bit depths 1, 2, 4 and 8, interlaced
// or not), decoded by libspng: the pixels are the palette indices, and the
// palette is the PLTE chunk.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "bitmap/region.h"
#include "bitmap/source_bitmap.h"
#include "messages.h"

struct spng_ctx;

namespace tileconv {

struct CheckedSource;

struct SpngContextFree {
  void operator()(spng_ctx* context) const;
};

// The loaded file as libspng reads it, and whether it asked for more than
// the file holds.
struct PngInput {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t offset = 0;
  bool ran_out = false;
};

// A non-interlaced PNG decoded again, row by row from the top, for the
// bands: only the current band's rows are kept, as the PNG packs them.
struct PngRowStream {
  std::unique_ptr<PngInput> input;  // where the decoder finds it, however the stream moves
  std::unique_ptr<spng_ctx, SpngContextFree> context;
  std::int64_t row_bytes = 0;
  std::int64_t next_row = 0;         // the picture row the next decode gives
  std::vector<std::uint8_t> rows;    // eight packed rows, the current band
};

// The file begins with the eight bytes of the PNG signature.
bool is_png(const SourceBitmap& bitmap);

// The widest picture accepted, in pixels: a few rows of this width are all
// that decoding keeps.
constexpr std::uint32_t kPngMaxWidth = std::uint32_t{1} << 18;
// The most that the rows of an interlaced picture's region may take, which
// are all kept until the last pass has been decoded.
constexpr std::int64_t kPngMaxInterlacedBytes = std::int64_t{1} << 28;

// The checks of a PNG source, and its checked view. Decodes the whole image
// once, so that damage anywhere is found before anything is written.
std::optional<Failure> check_png(const SourceBitmap& bitmap, const Region& region, std::int64_t max_output_size,
                                 CheckedSource& source);

// Decodes picture rows up to `first_row` + 7 and keeps those eight rows in
// `stream.rows`. The stream has been decoded whole once before, so this
// cannot meet damage; should it fail all the same, the rows are zero.
void read_png_band(PngRowStream& stream, std::int64_t first_row);

}  // namespace tileconv
