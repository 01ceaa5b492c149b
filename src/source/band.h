// What every reader of a source shares: the region a record converts, the
// picture facts a reader gives, the bands of eight rows it hands out, and
// the unpacking of packed rows into one byte per pixel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "source/colours.h"

namespace tileconv {

// Pixels; (x, y) is the top-left pixel, y counts rows from the top of the
// picture. Width and height are multiples of 8 once a record is accepted.
struct Region {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

bool has_tiles(const Region& region);

// (x, y) to (x + width, y + height) lies inside a picture of this size.
bool region_inside(const Region& region, std::int64_t picture_width, std::int64_t picture_height);

// The colours of the palette a record converts to: its 16 palette words.
constexpr int kPaletteColours = 16;

// What a reader tells of its picture once it has read the header (the
// size) and the colours (once the bands are started).
struct PictureFacts {
  std::int64_t width = 0;
  std::int64_t height = 0;
  // False for a 1-bit BMP, which passes the checks but is not converted.
  bool converts = true;
  // True-colour pictures hand out bands of red, green, blue and alpha, which
  // are mapped to a palette; indexed ones bands of indices.
  bool true_colour = false;
  // The file's pixels are colours, though a picture decoded whole hands
  // out indices of the colours it met (true_colour false): palette banks
  // ask what the artist drew, not how it is held.
  bool drawn_in_colours = false;
  std::array<ColourEntry, 256> colours{};  // those the palette holds; the rest are zero
  int colour_count = 0;
  // Each index's alpha (a PNG's tRNS), where the picture is indexed.
  std::array<std::uint8_t, 256> alpha = filled_alpha();

  static constexpr std::array<std::uint8_t, 256> filled_alpha() {
    std::array<std::uint8_t, 256> opaque{};
    for (std::uint8_t& a : opaque) a = 255;
    return opaque;
  }
};

// Eight rows of the region, or of a part of it that is a whole number of
// tiles wide: the top-left pixel, how many bytes lie from one row to the
// next one down (negative for rows stored bottom-up), and the width in
// pixels. A band wider than kBandSegmentWidth comes as several pieces, left
// to right, so that unpacked rows never need more than a small buffer.
struct Band {
  const std::uint8_t* top_left = nullptr;
  std::int64_t row_step = 0;
  std::int64_t width = 0;
  // 8: a byte per pixel index; 4: two indices a byte, the left one in the
  // upper half, the first pixel at the start of the first byte (so that
  // four bytes are a tile row as it is stored); 32: red, green, blue and
  // alpha.
  int bits = 8;
};

// A band's eight rows as one byte per pixel index, into `out` (8 x width
// bytes); a band of indices already is one, and is handed back.
Band unpack_band(const Band& band, std::vector<std::uint8_t>& out);

// Rows of 4-bit indices from pixel `first` on (the left pixel of a byte in
// its upper half), `count` of them, aligned so that pixel `first` starts a
// byte: copied from an even pixel, shifted by half a byte from an odd one.
void align_nibbles(const std::uint8_t* row, std::int64_t first, std::int64_t count, std::uint8_t* out);

// Eight rows of packed indices of `bits` each (1, 2 or 4; row k at
// rows + k * step, each starting with pixel 0) as a band of 4-bit indices,
// `width` of them from pixel `first` on: 4-bit rows from an even pixel are
// the band as they lie, all others are formed in `out`.
Band nibble_band(const std::uint8_t* rows, std::int64_t step, int bits, std::int64_t first, std::int64_t width,
                 std::vector<std::uint8_t>& out);

constexpr std::int64_t kBandSegmentWidth = std::int64_t{1} << 16;

// Where a reader stands in the region: the region row of the next band and
// the region column of its next piece.
struct BandCursor {
  std::int64_t width = 0;   // of the region
  std::int64_t height = 0;  // of the region, a multiple of 8
  std::int64_t next_row = 0;
  std::int64_t next_column = 0;
};

BandCursor cursor_of(const Region& region);

// The next piece's region column and width; false after the last band, or
// at once for a region without tiles.
bool next_piece(const BandCursor& cursor, std::int64_t& column, std::int64_t& width);

// Moves past the piece next_piece gave.
void advance(BandCursor& cursor, std::int64_t width);

// Unpacks `count` pixels of `bits` each (1, 2, 4 or 8, leftmost in the upper
// bits), starting at pixel `first` of `row`, into one byte per pixel.
void unpack_pixels(const std::uint8_t* row, int bits, std::int64_t first, std::int64_t count, std::uint8_t* out);

}  // namespace tileconv
