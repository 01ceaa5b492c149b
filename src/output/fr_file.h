// Writing FR files: the FR buffer holds the header and the data block while
// the conversion fills it; the file gets header, palette and data block.
#pragma once

#include <cstdint>
#include <cstring>

#include "bitmap/region.h"
#include "convert/convert.h"
#include "output/fr_layout.h"
#include "output/out_stream.h"
#include "platform.h"

namespace tileconv {

// One record's FR buffer: the encoded header, then the FR data block.
struct FrBuffer {
  platform::Block bytes;
  std::int32_t size = 0;
};

// The writable part of an FR buffer after its header.
struct FrDataBlock {
  std::uint8_t* bytes = nullptr;
  std::int64_t length = 0;
};

// Allocates `output_size` zeroed bytes (at least the header) and fills in the
// header; false when the block cannot be allocated.
bool make_fr_buffer(std::int32_t output_size, const Region& region, unsigned char mode_letter, FrBuffer& buffer);

FrDataBlock fr_data_block(FrBuffer& buffer);

// Stores the tile words into an FR data block one tile after another, each
// word low byte first; the other events carry nothing an FR data block
// holds. The block must have room for 32 bytes per tile. A tile's words are
// gathered first and stored at once, so that the compiler need not read the
// cursor again after every byte it stores.
class FrDataWriter final : public ConversionSink {
 public:
  explicit FrDataWriter(FrDataBlock block) : cursor_(block.bytes) {}

  void begin_palette() override {}
  void put_palette_word(int, std::uint16_t) override {}
  void end_palette() override {}
  void begin_tiles() override {}
  void begin_tile() override { words_ = 0; }
  void put_tile_word(std::uint16_t word) override { tile_[words_++ & 15] = word; }
  void end_tile() override {
    std::uint8_t bytes[kFrTileSize];
    for (int i = 0; i < 16; ++i) {
      bytes[2 * i] = static_cast<std::uint8_t>(tile_[i]);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(tile_[i] >> 8);
    }
    std::memcpy(cursor_, bytes, sizeof bytes);
    cursor_ += sizeof bytes;
  }

 private:
  std::uint8_t* cursor_;
  std::uint16_t tile_[16] = {};
  int words_ = 0;
};

// Whether a data block of `length` bytes holds every tile of `region`.
bool fr_block_holds(std::int64_t length, const Region& region);

// Header, palette and data block, in three writes.
void write_fr_file(OutStream& stream, const FrBuffer& buffer, const Palette& palette);

}  // namespace tileconv
