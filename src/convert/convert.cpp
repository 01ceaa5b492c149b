#include "convert/convert.h"

namespace tileconv {
namespace {

constexpr int kTileSize = 8;
constexpr std::int64_t kBytesPerTile = 32;

// The two bytes of a tile word as they are stored, low byte first.
std::uint8_t tile_low_byte(const std::uint8_t* p) {
  return static_cast<std::uint8_t>((p[0] << 4) | p[1] | (p[2] >> 4));
}

std::uint8_t tile_high_byte(const std::uint8_t* p) { return static_cast<std::uint8_t>((p[2] << 4) | p[3]); }

void convert_palette(const SourceBitmap& bitmap, const BmpHeader& header, Palette& palette,
                     ConversionSink* sink) {
  if (sink != nullptr) sink->begin_palette();
  for (int i = 0; i < 16; ++i) {
    palette.words[static_cast<std::size_t>(i)] = palette_word_of(colour_entry(bitmap, header, i));
    if (sink != nullptr) sink->put_palette_word(i, palette.words[static_cast<std::size_t>(i)]);
  }
  if (sink != nullptr) sink->end_palette();
}

// One tile into the FR data block: 8 rows of 8 pixels into 32 bytes.
void store_tile(const std::uint8_t* base, std::int64_t top_left, std::int64_t down_step, std::uint8_t* out) {
  for (int row = 0; row < kTileSize; ++row) {
    const std::uint8_t* p = base + top_left + row * down_step;
    out[0] = tile_low_byte(p);
    out[1] = tile_high_byte(p);
    out[2] = tile_low_byte(p + 4);
    out[3] = tile_high_byte(p + 4);
    out += 4;
  }
}

void send_tile(const std::uint8_t* base, std::int64_t top_left, std::int64_t down_step, ConversionSink& sink) {
  sink.begin_tile();
  for (int row = 0; row < kTileSize; ++row) {
    const std::uint8_t* p = base + top_left + row * down_step;
    sink.put_tile_word(tile_word_of(p[0], p[1], p[2], p[3]));
    sink.put_tile_word(tile_word_of(p[4], p[5], p[6], p[7]));
  }
  sink.end_tile();
}

// Tiles row by row from the top of the region, each row left to right.
void convert_tiles(const RegionPixels& pixels, const JobRecord& record, FrDataBlock block, ConversionSink* sink) {
  std::uint8_t* out = block.bytes;
  for (std::int64_t ty = 0; ty < record.height; ty += kTileSize) {
    const std::int64_t row_start = pixels.top_left + ty * pixels.down_step;
    for (std::int64_t tx = 0; tx < record.width; tx += kTileSize) {
      if (sink != nullptr) {
        send_tile(pixels.base, row_start + tx, pixels.down_step, *sink);
      } else {
        store_tile(pixels.base, row_start + tx, pixels.down_step, out);
        out += kBytesPerTile;
      }
    }
  }
}

}  // namespace

std::uint16_t palette_word_of(const ColourEntry& entry) {
  return static_cast<std::uint16_t>(((entry.red & 0xF0) << 4) | (entry.green & 0xF0) | (entry.blue >> 4));
}

std::uint16_t tile_word_of(std::uint8_t p0, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
  const std::uint8_t pixels[] = {p0, p1, p2, p3};
  return static_cast<std::uint16_t>(tile_low_byte(pixels) | (tile_high_byte(pixels) << 8));
}

void convert_source(const SourceBitmap& bitmap, const JobRecord& record, OutputMode mode, Palette& palette,
                    FrDataBlock fr_data_block, ConversionSink* sink) {
  const std::optional<BmpHeader> header = read_bmp_header(bitmap);
  if (!header || header->depth != 8) return;
  ConversionSink* listing = mode == OutputMode::Listing ? sink : nullptr;
  convert_palette(bitmap, *header, palette, listing);
  if (listing != nullptr) listing->begin_tiles();
  if (record.width <= 0 || record.height <= 0) return;
  const std::int64_t tiles = (std::int64_t{record.width} / kTileSize) * (record.height / kTileSize);
  if (mode == OutputMode::Listing ? listing == nullptr : tiles * kBytesPerTile > fr_data_block.length) return;
  convert_tiles(region_pixels_of(bitmap, record), record, fr_data_block, listing);
}

}  // namespace tileconv
