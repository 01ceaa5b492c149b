// The reader of uncompressed BMP rows (1, 4, 8, 24 and 32 bits per pixel):
// the rows a region touches are read where they lie in the file, band by
// band, many bands in one read where they lie close together. True-colour
// rows come as red, green, blue and alpha.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "failure.h"
#include "source/band.h"
#include "source/bmp_header.h"
#include "source/colours.h"
#include "source/decoded.h"
#include "source/source_file.h"

namespace tileconv {

// Bytes that a read fills before anything looks at them, so that they are
// never zeroed first: a small region of a sheet is a few rows, read per
// record.
struct ReadBuffer {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  std::size_t capacity = 0;

  std::uint8_t* data() { return bytes.get(); }
  std::uint8_t* begin() { return bytes.get(); }
  std::uint8_t* end() { return bytes.get() + size; }
  // Room for `count` bytes, what they held before not kept.
  void resize(std::size_t count) {
    if (count > capacity) {
      bytes.reset(new std::uint8_t[count]);
      capacity = count;
    }
    size = count;
  }
};

struct BmpRowsReader {
  BmpHeader header;
  const SourceFile* file = nullptr;
  BandCursor cursor;
  // The region's first column, the file offset of its top row and the step
  // to the next row down (negative for rows stored bottom-up).
  std::int64_t first_column = 0;
  std::int64_t rows_offset = 0;
  std::int64_t row_step = 0;
  ReadBuffer read;                  // the bytes of the bands last read
  std::int64_t read_first_row = 0;  // ... their first region row
  std::int64_t read_rows = 0;       // ... how many rows they hold (0: none)
  std::int64_t read_column = 0;     // ... and the region column and width they begin at
  std::int64_t read_width = 0;
  std::int64_t read_lowest = 0;        // the file offset of read[0]
  std::vector<std::uint8_t> unpacked;  // one band piece of true-colour rows unpacked, or 4-bit ones realigned
  bool read_failed = false;            // the file no longer held rows the checks found in it
};

// At most this much of a file is read at once for one band piece.
constexpr std::int64_t kMaxBandRead = std::int64_t{1} << 18;

BmpRowsReader bmp_rows_reader(const BmpHeader& header);

std::optional<Failure> layout_failure(const BmpRowsReader& reader);

// The colour table and every row the region touches must lie in the file;
// with a collector, every row of a true-colour picture too, whose colours
// it takes.
std::optional<Failure> start_bands(BmpRowsReader& reader, SourceFile& file, const Region& region,
                                   PictureFacts& picture, const StartNeeds& needs);

bool next_band(BmpRowsReader& reader, Band& band);

// A true-colour picture decoded whole, for the cache, as indices of its own
// colours: false for indexed pictures (their rows are read where they lie),
// for a file that does not hold every row, a picture of more than 256
// colours, or one beyond `budget` bytes.
bool decode_picture(BmpRowsReader& reader, SourceFile& file, std::int64_t budget, DecodedPicture& decoded);

// An indexed picture's rows are read where they lie; a true-colour one is
// decoded for the cache.
inline bool reads_rows_in_place(const BmpRowsReader& reader) { return reader.header.depth < 24; }

// The colour table, for a --palette file.
inline bool colour_table(const BmpRowsReader& reader, SourceFile& file, std::vector<ColourEntry>& entries) {
  entries = colour_table_of(file, reader.header);
  return true;
}

// CannotRead when the file no longer held rows the checks found in it.
std::optional<Failure> finish_bands(BmpRowsReader& reader, FailureDetail& detail);

}  // namespace tileconv
