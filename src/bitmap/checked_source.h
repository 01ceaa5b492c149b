// The checked view of a record's source: everything conversion and output
// ever see of it. Whatever the file's format (8-bit, 4-bit or RLE BMP, or an
// indexed PNG), the view gives the picture's size, the colours its palette
// holds, and the region's pixels a band of eight rows at a time, one byte
// per pixel index.
#pragma once

#include <array>
#include <cstdint>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/png_source.h"
#include "bitmap/region.h"
#include "bitmap/rle.h"
#include "bitmap/source_bitmap.h"
#include "messages.h"

namespace tileconv {

// Eight rows of the region, or of a part of it that is a whole number of
// tiles wide: the top-left pixel, how many bytes lie from one row to the
// next one down (negative for rows stored bottom-up), and the width in
// pixels. A band wider than kBandSegmentWidth comes as several pieces, left
// to right, so that unpacked rows never need more than a small buffer.
struct Band {
  const std::uint8_t* top_left = nullptr;
  std::int64_t row_step = 0;
  std::int64_t width = 0;
};

constexpr std::int64_t kBandSegmentWidth = std::int64_t{1} << 16;

enum class BandSource {
  FileRows,    // uncompressed BMP rows, read where they lie in the file, band by band
  PackedRows,  // rows of `bits` per pixel in memory (an interlaced PNG's), unpacked piece by piece
  PngRows,     // rows decoded from a PNG one band at a time, then unpacked
  RleData,     // RLE8 or RLE4 data, decoded piece by piece from the notes of a first pass
};

// Hands out the region's bands, top band first.
struct BandReader {
  BandSource source = BandSource::FileRows;
  std::int64_t width = 0;   // of the region
  std::int64_t height = 0;  // of the region, a multiple of 8
  // The region's first column and row within the picture, and the bits per
  // pixel of the rows (1, 2, 4 or 8, the leftmost pixel in the upper bits).
  std::int64_t first_column = 0;
  std::int64_t first_row = 0;
  int bits = 8;
  // FileRows: the file offset of the region's top row and the step to the
  // next row down (negative for rows stored bottom-up). PackedRows: the same
  // in memory; PngRows: within the band's eight decoded rows.
  const SourceBitmap* bitmap = nullptr;
  std::int64_t rows_offset = 0;
  const std::uint8_t* top_row = nullptr;
  std::int64_t row_step = 0;
  std::vector<std::uint8_t> read;      // FileRows: the bytes of the bands last read
  std::int64_t read_first_row = 0;     // ... their first region row
  std::int64_t read_rows = 0;          // ... how many rows they hold (0: none)
  std::int64_t read_column = 0;        // ... and the region column and width they begin at
  std::int64_t read_width = 0;
  std::int64_t read_lowest = 0;        // the file offset of read[0]
  std::vector<std::uint8_t> unpacked;  // one band piece, one byte per pixel
  std::unique_ptr<std::uint8_t[]> owned;  // an interlaced PNG's rows
  PngRowStream png;
  RlePicture rle_picture;
  std::int64_t rle_size = 0;
  RleIndex rle_index;
  std::int64_t next_row = 0;     // region row of the next band
  std::int64_t next_column = 0;  // region column of the next piece of that band
  bool read_failed = false;      // the file no longer held rows the checks found in it
};

// At most this much of a file is read at once for one band piece.
constexpr std::int64_t kMaxBandRead = std::int64_t{1} << 18;

// The next band (or piece of one); false after the last one, or at once for
// a region without tiles.
bool next_band(BandReader& reader, Band& band);

struct CheckedSource {
  std::int64_t width = 0;  // the picture's size in pixels
  std::int64_t height = 0;
  // False for a 1-bit BMP, which passes the checks but is not converted.
  bool converts = false;
  std::int64_t output_size = 0;  // the byte count that sizes an FR buffer
  std::array<ColourEntry, 256> colours{};  // those the palette holds; the rest are zero
  int colour_count = 0;
  BandReader bands;
};

struct SourceCheck {
  bool accepted = false;
  Failure failure = Failure::NotABmp;  // why, when not accepted
  CheckedSource source;
};

// Decides whether `region` of the source can be converted and makes its
// checked view, parsing the header once. Compressed data (RLE, PNG) are
// read and checked whole here, so that damage is found before anything is
// written; uncompressed rows are read band by band as they are needed. A record whose
// output_size exceeds `max_output_size` is turned away (an FR file's sizes
// are 32-bit; a listing has no such limit). The view points into `bitmap`,
// which must outlive it.
constexpr std::int64_t kMaxFrOutputSize = 0x7FFFFFFF;
constexpr std::int64_t kNoOutputLimit = INT64_MAX;
SourceCheck check_source(SourceBitmap& bitmap, const Region& region, std::int64_t max_output_size);

// Unpacks `count` pixels of `bits` each (1, 2, 4 or 8, leftmost in the upper
// bits), starting at pixel `first` of `row`, into one byte per pixel.
void unpack_pixels(const std::uint8_t* row, int bits, std::int64_t first, std::int64_t count, std::uint8_t* out);

}  // namespace tileconv
