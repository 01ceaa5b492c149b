#include "view/tile_data.h"

namespace tileconv::view {
namespace {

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
    result.error = kNoTilesToDraw;
    return result;
  }
  if (across < 1 || scale < 1) {
    result.error = "--across and --scale must be at least 1";
    return result;
  }
  const std::int64_t down = (tiles + across - 1) / across;
  const std::int64_t width = std::int64_t{across} * 8 * scale;
  const std::int64_t height = down * 8 * scale;
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || ((width + 3) / 4 * 4) * height > kMaxPicturePixels) {
    result.error = "the picture would be " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels, more than this tool writes";
    return result;
  }
  PictureRows& picture = result.picture;
  picture.width = width;
  picture.height = height;
  for (const std::uint16_t word : data.palette.words) picture.colours.push_back(colour_of_palette_word(word));
  picture.row = [&data, across, scale, width](std::int64_t y, std::uint8_t* row) {
    const std::int64_t tile_row = y / (8 * scale);
    for (std::int64_t x = 0; x < width; ++x) {
      const std::int64_t tile = tile_row * across + x / (8 * scale);
      row[x] = pixel_of(data, tile, static_cast<int>(y / scale % 8), static_cast<int>(x / scale % 8));
    }
  };
  result.ok = true;
  return result;
}

}  // namespace tileconv::view
