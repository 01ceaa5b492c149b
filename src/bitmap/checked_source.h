// The checked view of a record's source: everything conversion and output
// ever see of it. Whatever the file's format, the view gives the picture's
// size, the colours its palette holds, and the region's pixels one band of
// eight rows at a time, one byte per pixel index.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "bitmap/region.h"
#include "bitmap/source_bitmap.h"
#include "messages.h"

namespace tileconv {

// Eight rows of the region: the top-left pixel of the band, and how many
// bytes lie from one row to the next one down (negative for rows stored
// bottom-up). Each row holds the region's width in pixels.
struct Band {
  const std::uint8_t* top_left = nullptr;
  std::int64_t row_step = 0;
};

// Hands out the region's bands, top band first.
struct BandReader {
  std::int64_t width = 0;   // of the region
  std::int64_t height = 0;  // of the region, a multiple of 8
  // The region's top-left pixel and the step to the next row down: in the
  // loaded file for uncompressed pictures, in `decoded` for compressed ones.
  const std::uint8_t* top_left = nullptr;
  std::int64_t row_step = 0;
  std::unique_ptr<std::uint8_t[]> decoded;  // the region, top row first
  std::int64_t next_row = 0;                // region row of the next band
};

// The next band; false after the last one, or at once for a region without
// tiles.
bool next_band(BandReader& reader, Band& band);

struct CheckedSource {
  std::int64_t width = 0;  // the picture's size in pixels
  std::int64_t height = 0;
  // False for a 1-bit picture, which passes the checks but is not converted.
  bool converts = false;
  std::int32_t output_size = 0;  // the byte count that sizes an FR buffer
  std::array<ColourEntry, 256> colours{};  // those the palette holds; the rest are zero
  int colour_count = 0;
  BandReader bands;
};

struct SourceCheck {
  bool accepted = false;
  Failure failure = Failure::NotABmp;  // why, when not accepted
  CheckedSource source;
};

// Decides whether `region` of the loaded file can be converted and makes its
// checked view, parsing the header once. RLE8 pictures are decoded here, so
// that damaged data are found before anything is written. The view points
// into `bitmap`, which must outlive it.
SourceCheck check_source(const SourceBitmap& bitmap, const Region& region);

}  // namespace tileconv
