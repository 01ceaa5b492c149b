#include "output/fr_file.h"

#include <algorithm>

#include "output/output_modes.h"

namespace tileconv {

void FrFileWriter::write_start() {
  if (started_) return;
  started_ = true;
  std::uint8_t start[kFrDataStart];
  encode_fr_header(header_, start);
  for (std::size_t i = 0; i < palette_.words.size(); ++i) {
    start[kFrHeaderSize + 2 * i] = static_cast<std::uint8_t>(palette_.words[i]);
    start[kFrHeaderSize + 2 * i + 1] = static_cast<std::uint8_t>(palette_.words[i] >> 8);
  }
  put_bytes(stream_, start, sizeof start);
}

void FrFileWriter::finish() {
  write_start();
  static constexpr std::uint8_t kZeros[4096] = {};
  for (std::int64_t left = data_block_length_ - written_; left > 0;) {
    const std::int64_t now = std::min<std::int64_t>(left, sizeof kZeros);
    put_bytes(stream_, kZeros, static_cast<std::size_t>(now));
    left -= now;
  }
  written_ = std::max(written_, data_block_length_);
}

void put_fr_tileset(OutStream& stream, const std::vector<TileRows>& tiles, unsigned char mode_letter,
                    const Palette& palette) {
  const auto height = static_cast<std::int32_t>(fr_tileset_rows(static_cast<std::int64_t>(tiles.size())) * 8);
  const auto size = static_cast<std::int32_t>(output_size(true, kFrTilesetAcross * 8, height));
  FrFileWriter writer(stream, fr_header_of(size, kFrTilesetAcross * 8, height, mode_letter), fr_data_block_length(size),
                      palette);
  writer.begin_tiles();
  for (const TileRows& tile : tiles) send_tile(writer, tile.data());
  writer.finish();
}

}  // namespace tileconv
