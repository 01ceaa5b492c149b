// The rows of a picture that a decoder gives one after the other, from the
// top (PNG, GIF), as the bands of a region take them: an interlaced
// picture's region rows all kept from one pass over the whole picture, or a
// picture decoded in one pass as its bands are handed out, keeping only the
// current band's eight rows, the rest decoded when the bands are finished.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "failure.h"
#include "source/band.h"

namespace tileconv {

// What decoding one row came to: the picture's last row, or damage with the
// decoder's error.
struct RowDecoded {
  bool last = false;
  bool damaged = false;
  int error = 0;
};

// Decodes the picture's next row into `out`.
using DecodeNextRow = std::function<RowDecoded(std::uint8_t* out)>;

struct StreamedRows {
  std::int64_t row_bytes = 0;  // of a decoded row, as the bands take it
  Region region;
  // Every row of the region is kept before the bands (an interlaced
  // picture's pass over all of it, or rows an earlier record's pass kept).
  bool all_kept = false;
  std::unique_ptr<std::uint8_t[]> region_rows;  // then every row of the region, top row first
  const std::uint8_t* borrowed_rows = nullptr;  // or those rows where others keep them for the run
  bool one_pass = false;     // not interlaced: decoded as the bands are handed out
  std::int64_t next_row = 0;  // the picture row the next decode gives
  bool rows_done = false;     // the picture's last row has been decoded
  std::vector<std::uint8_t> band_rows;  // the current band's eight rows
  bool damaged = false;  // found so while decoding the bands
  int error = 0;         // the decoder's error then
};

// The rows of `region` of a picture whose decoded rows take `row_bytes`,
// before any is decoded; `all_kept` for rows that are all kept first.
StreamedRows streamed_rows_of(std::int64_t row_bytes, const Region& region, bool all_kept);

// Whole rows of a picture, as decoded, kept from one pass over it for the
// later records of the run that read it: stretches of rows, each wanted
// before the pass and filled by it.
struct KeptRows {
  struct Stretch {
    std::int64_t first = 0;
    std::int64_t count = 0;
    std::unique_ptr<std::uint8_t[]> rows;
  };
  std::int64_t row_bytes = 0;
  std::vector<Stretch> stretches;  // in order, apart
  bool filled = false;             // the pass that fills them went to its end
};

// The stretches of rows the regions cover, for rows of `row_bytes`; none
// where they take more than `most` bytes or the memory cannot be had.
KeptRows rows_to_keep(std::vector<Region> regions, std::int64_t row_bytes, std::int64_t most);

std::int64_t bytes_of(const KeptRows& kept);

// Where row `row` goes, as a pass over the picture decodes it: its place in
// a stretch, or null.
std::uint8_t* kept_place(KeptRows& kept, std::int64_t row);

// Every row of the region from the rows kept, where all of them are, read
// where they lie (`kept` must outlive the bands); false where some are not.
bool take_kept_rows(const KeptRows& kept, StreamedRows& rows);

// Room for the region's rows, zeroed, for a pass that fills them (rows of
// other passes in turn); OutOfMemory beyond `most` bytes, or where the
// memory cannot be had.
std::optional<Failure> keep_region_rows(StreamedRows& rows, std::int64_t most);

// Where picture row `row` goes as the whole picture is decoded: its place
// among the region's rows, or null for a row outside the region.
std::uint8_t* kept_row(StreamedRows& rows, std::int64_t row);

// The bands are to be decoded as they are handed out, from the first row;
// in one pass, the rest of the picture decoded when they are finished, or
// by a decoder of their own after a first pass took the picture's colours.
void start_band_rows(StreamedRows& rows, bool one_pass);

// The eight rows of the band at region row `band_row`: kept already, or
// decoded now (for the band's first piece, `first_piece`). Damage on the way
// leaves the rows zero, and the record is turned away when its bands are
// finished.
const std::uint8_t* band_rows_at(StreamedRows& rows, std::int64_t band_row, bool first_piece,
                                 const DecodeNextRow& decode);

// The next band of a picture held a byte a pixel in `rows`, `width` pixels
// a row, its rows decoded by `decode` as the bands reach them; false once
// the region's bands are done.
bool next_byte_band(BandCursor& cursor, StreamedRows& rows, std::int64_t width, const DecodeNextRow& decode,
                    Band& band);

// Once the bands are done: decodes what they left of a picture read in one
// pass with `rest` (given whether the last row was decoded), once. The
// decoder's error for damage found there or on the way, nothing for none.
std::optional<int> finish_streamed_rows(StreamedRows& rows, const std::function<RowDecoded(bool rows_done)>& rest);

}  // namespace tileconv
