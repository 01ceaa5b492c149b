#include "convert/convert.h"

#include <bit>
#include <cstring>

namespace tileconv {
namespace {

constexpr std::int64_t kBytesPerTile = 32;

void store_row(std::uint8_t* out, std::uint32_t bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &bytes, sizeof bytes);  // one store; byte stores stay separate
    return;
  }
  out[0] = static_cast<std::uint8_t>(bytes);
  out[1] = static_cast<std::uint8_t>(bytes >> 8);
  out[2] = static_cast<std::uint8_t>(bytes >> 16);
  out[3] = static_cast<std::uint8_t>(bytes >> 24);
}

}  // namespace

std::uint16_t palette_word_of(const ColourEntry& entry) {
  return static_cast<std::uint16_t>(((entry.red & 0xF0) << 4) | (entry.green & 0xF0) | (entry.blue >> 4));
}

std::uint16_t tile_word_of(std::uint8_t p0, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
  const std::uint8_t pixels[8] = {p0, p1, p2, p3};
  return static_cast<std::uint16_t>(tile_row_bytes(load_tile_row(pixels)));
}

std::array<std::uint8_t, 4> pixels_of_tile_word(std::uint16_t word) {
  return {static_cast<std::uint8_t>((word >> 4) & 15), static_cast<std::uint8_t>(word & 15),
          static_cast<std::uint8_t>((word >> 12) & 15), static_cast<std::uint8_t>((word >> 8) & 15)};
}

ColourEntry colour_of_palette_word(std::uint16_t word) {
  const auto widen = [](unsigned nibble) { return static_cast<std::uint8_t>(nibble * 17); };
  return {widen(word & 15), widen((word >> 4) & 15), widen((word >> 8) & 15), 0};
}

bool converts(const SourceBitmap& bitmap) {
  const std::optional<BmpHeader> header = read_bmp_header(bitmap);
  return header && header->depth == 8;
}

void fill_palette(const SourceBitmap& bitmap, Palette& palette) {
  const std::optional<BmpHeader> header = read_bmp_header(bitmap);
  if (!header) return;
  for (int i = 0; i < 16; ++i) {
    palette.words[static_cast<std::size_t>(i)] = palette_word_of(colour_entry(bitmap, *header, i));
  }
}

void store_tiles(const SourceBitmap& bitmap, const JobRecord& record, FrDataBlock fr_data_block) {
  if (record.width <= 0 || record.height <= 0) return;
  const std::int64_t tiles = (std::int64_t{record.width} / 8) * (record.height / 8);
  if (tiles * kBytesPerTile > fr_data_block.length) return;
  const RegionPixels pixels = region_pixels_of(bitmap, record);
  const std::int64_t tiles_across = record.width / 8;
  // One band of tiles at a time, its pixel rows read left to right: row r of
  // every tile in the band, 32 bytes apart in the data block.
  for (std::int64_t ty = 0; ty < record.height; ty += 8) {
    std::uint8_t* band = fr_data_block.bytes + (ty / 8) * tiles_across * kBytesPerTile;
    for (int row = 0; row < 8; ++row) {
      const std::uint8_t* pixels_row = pixels.base + pixels.top_left + (ty + row) * pixels.down_step;
      std::uint8_t* out = band + 4 * row;
      for (std::int64_t tile = 0; tile < tiles_across; ++tile, out += kBytesPerTile) {
        store_row(out, tile_row_bytes(load_tile_row(pixels_row + 8 * tile)));
      }
    }
  }
}

}  // namespace tileconv
