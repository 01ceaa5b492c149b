#include "output/fr_file.h"

namespace tileconv {

bool make_fr_buffer(std::int32_t output_size, const Region& region, unsigned char mode_letter, FrBuffer& buffer) {
  if (output_size < kFrHeaderSize) return false;
  // Zeroed by calloc: a large block comes zeroed from the system without a second pass.
  buffer.bytes.reset(platform::allocate_block(static_cast<std::size_t>(output_size), true));
  if (buffer.bytes == nullptr) return false;
  buffer.size = output_size;
  encode_fr_header(fr_header_of(output_size, region.width, region.height, mode_letter), buffer.bytes.get());
  return true;
}

FrDataBlock fr_data_block(FrBuffer& buffer) {
  return {buffer.bytes.get() + kFrHeaderSize, fr_data_block_length(buffer.size)};
}

bool fr_block_holds(std::int64_t length, const Region& region) {
  if (region.width <= 0 || region.height <= 0) return true;
  const std::int64_t tiles = (std::int64_t{region.width} / 8) * (region.height / 8);
  return tiles * kFrTileSize <= length;
}

void write_fr_file(OutStream& stream, const FrBuffer& buffer, const Palette& palette) {
  std::uint8_t palette_bytes[kFrPaletteSize];
  for (std::size_t i = 0; i < palette.words.size(); ++i) {
    palette_bytes[2 * i] = static_cast<std::uint8_t>(palette.words[i]);
    palette_bytes[2 * i + 1] = static_cast<std::uint8_t>(palette.words[i] >> 8);
  }
  put_bytes(stream, buffer.bytes.get(), kFrHeaderSize);
  put_bytes(stream, palette_bytes, sizeof palette_bytes);
  put_bytes(stream, buffer.bytes.get() + kFrHeaderSize, static_cast<std::size_t>(fr_data_block_length(buffer.size)));
}

}  // namespace tileconv
