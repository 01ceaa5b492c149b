// Writing FR files as the conversion produces them: the header and the
// palette before the first tile, each tile as it ends, and after the last
// one the zero bytes that fill the data block to its length. Nothing the
// size of the output is held in memory.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "convert/convert.h"
#include "convert/tile_set.h"
#include "output/fr_layout.h"
#include "output/out_stream.h"

namespace tileconv {

class FrFileWriter final : public ConversionSink {
 public:
  // `palette` is the run's, which the conversion fills before the tiles and
  // which a record without conversion leaves as it was.
  FrFileWriter(OutStream& stream, const FrHeader& header, std::int64_t data_block_length, const Palette& palette)
      : stream_(stream), header_(header), data_block_length_(data_block_length), palette_(palette) {}

  void begin_palette() override {}
  void put_palette_word(int, std::uint16_t) override {}
  void end_palette() override {}
  void begin_tiles() override { write_start(); }
  void begin_tile() override { words_ = 0; }
  void put_tile_word(std::uint16_t word) override { tile_[words_++ & 15] = word; }
  // A tile's words are gathered and stored at once, so that the compiler
  // need not reload the stream's state after every byte.
  void end_tile() override {
    std::uint8_t bytes[kFrTileSize];
    for (int i = 0; i < 16; ++i) {
      bytes[2 * i] = static_cast<std::uint8_t>(tile_[i]);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(tile_[i] >> 8);
    }
    put_bytes(stream_, bytes, sizeof bytes);
    written_ += kFrTileSize;
  }

  // A whole tile as its eight rows' stored bytes, stored straight into the
  // stream's buffer (the converter's fast path for this sink).
  void put_tile_rows(const std::uint32_t* rows) {
    char* out = reserve_bytes(stream_, kFrTileSize);
    for (int row = 0; row < 8; ++row) {
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out + 4 * row, &rows[row], 4);
      } else {
        for (int i = 0; i < 4; ++i) out[4 * row + i] = static_cast<char>(rows[row] >> (8 * i));
      }
    }
    written_ += kFrTileSize;
  }

  // After the conversion, also when it produced nothing (a 1-bit picture):
  // the header and palette if not written yet, then the rest of the block.
  void finish();

 private:
  void write_start();

  OutStream& stream_;
  FrHeader header_;
  std::int64_t data_block_length_;
  const Palette& palette_;
  bool started_ = false;
  std::int64_t written_ = 0;  // bytes of the data block so far
  std::uint16_t tile_[16] = {};
  int words_ = 0;
};

// A tileset as an FR file: a grid kFrTilesetAcross tiles across and as many
// rows as the tiles need, its last row padded with zero tiles, under the
// header of the mode letter and the palette given.
void put_fr_tileset(OutStream& stream, const std::vector<TileRows>& tiles, unsigned char mode_letter,
                    const Palette& palette);

}  // namespace tileconv
