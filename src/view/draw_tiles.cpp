#include "view/tile_data.h"

namespace tileconv::view {
namespace {

constexpr std::int64_t kMaxPixels = std::int64_t{1} << 30;  // 1 GiB of picture at the most

void put_u32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// BITMAPFILEHEADER, BITMAPINFOHEADER and a 256-entry colour table.
std::vector<std::uint8_t> bmp_start(const Palette& palette, std::int64_t width, std::int64_t height,
                                    std::int64_t stride) {
  constexpr std::size_t kOffset = 14 + 40 + 256 * 4;
  std::vector<std::uint8_t> out(kOffset, 0);
  out[0] = 'B';
  out[1] = 'M';
  put_u32(out, 2, static_cast<std::uint32_t>(kOffset + stride * height));
  put_u32(out, 10, kOffset);
  put_u32(out, 14, 40);
  put_u32(out, 18, static_cast<std::uint32_t>(width));
  put_u32(out, 22, static_cast<std::uint32_t>(height));
  out[26] = 1;  // planes
  out[28] = 8;  // bits per pixel
  put_u32(out, 34, static_cast<std::uint32_t>(stride * height));
  for (std::size_t i = 0; i < 16; ++i) {
    const ColourEntry colour = colour_of_palette_word(palette.words[i]);
    out[54 + 4 * i] = colour.blue;
    out[55 + 4 * i] = colour.green;
    out[56 + 4 * i] = colour.red;
  }
  return out;
}

std::uint8_t pixel_of(const TileData& data, std::int64_t tile, int row, int column) {
  if (tile * 16 >= static_cast<std::int64_t>(data.tile_words.size())) return 0;
  const std::uint16_t word = data.tile_words[static_cast<std::size_t>(tile * 16 + row * 2 + column / 4)];
  return pixels_of_tile_word(word)[static_cast<std::size_t>(column % 4)];
}

}  // namespace

DrawResult draw_tiles(const TileData& data, int across, int scale) {
  DrawResult result;
  const auto tiles = static_cast<std::int64_t>(data.tile_words.size() / 16);
  if (tiles == 0) {
    result.error = "there are no tiles to draw";
    return result;
  }
  if (across < 1 || scale < 1) {
    result.error = "--across and --scale must be at least 1";
    return result;
  }
  const std::int64_t down = (tiles + across - 1) / across;
  const std::int64_t width = std::int64_t{across} * 8 * scale;
  const std::int64_t height = down * 8 * scale;
  const std::int64_t stride = (width + 3) / 4 * 4;
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || stride * height > kMaxPixels) {
    result.error = "the picture would be " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels, more than this tool writes";
    return result;
  }
  result.bmp = bmp_start(data.palette, width, height, stride);
  const std::size_t offset = result.bmp.size();
  result.bmp.resize(offset + static_cast<std::size_t>(stride * height), 0);
  for (std::int64_t y = 0; y < height; ++y) {
    // Bottom-up: picture row y is stored row height - 1 - y.
    std::uint8_t* row = result.bmp.data() + offset + (height - 1 - y) * stride;
    const std::int64_t tile_row = y / (8 * scale);
    for (std::int64_t x = 0; x < width; ++x) {
      const std::int64_t tile = tile_row * across + x / (8 * scale);
      row[x] = pixel_of(data, tile, static_cast<int>(y / scale % 8), static_cast<int>(x / scale % 8));
    }
  }
  result.ok = true;
  return result;
}

}  // namespace tileconv::view
