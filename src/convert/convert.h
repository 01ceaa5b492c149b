// Palette and tile conversion: the colour table becomes 16 palette words of
// 0x0RGB, the region becomes 8x8 tiles of 16 tile words each.
#pragma once

#include <array>
#include <cstdint>

#include "bitmap/source_bitmap.h"
#include "driver/job_list.h"

namespace tileconv {

// The run's 16 palette words: zero at the start, overwritten by every
// converted record, kept by every other.
struct Palette {
  std::array<std::uint16_t, 16> words{};
};

// Receives one record's conversion events, in this order: begin_palette,
// put_palette_word x16, end_palette, begin_tiles, then per tile begin_tile,
// put_tile_word x16, end_tile.
class ConversionSink {
 public:
  virtual ~ConversionSink() = default;
  virtual void begin_palette() = 0;
  virtual void put_palette_word(int index, std::uint16_t word) = 0;
  virtual void end_palette() = 0;
  virtual void begin_tiles() = 0;
  virtual void begin_tile() = 0;
  virtual void put_tile_word(std::uint16_t word) = 0;
  virtual void end_tile() = 0;
};

// The writable part of an FR buffer after its header.
struct FrDataBlock {
  std::uint8_t* bytes = nullptr;
  std::int64_t length = 0;
};

// ((red & 0xF0) << 4) | (green & 0xF0) | (blue >> 4)
std::uint16_t palette_word_of(const ColourEntry& entry);

// Four pixels, left to right. Each whole byte takes part: the upper bits of
// an index of 16 or more fall into its left neighbour's 4 bits.
std::uint16_t tile_word_of(std::uint8_t p0, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3);

// Converts an accepted 8-bit record: fills the palette, then hands the tile
// words to `sink` (Listing) or stores them into `fr_data_block` (FrFile),
// low byte first. Other depths produce nothing and leave the palette alone.
void convert_source(const SourceBitmap& bitmap, const JobRecord& record, OutputMode mode, Palette& palette,
                    FrDataBlock fr_data_block, ConversionSink* sink);

}  // namespace tileconv
