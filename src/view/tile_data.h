// Reading converted data back: the arrays of a listing, or an FR file, as a
// palette and a sequence of tiles, and drawing them into a BMP picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/convert.h"

namespace tileconv::view {

struct TileData {
  Palette palette;
  std::vector<std::uint16_t> tile_words;  // 16 per tile, in tile order
  int tiles_across = 0;                   // from an FR header; 0 when unknown
  std::string warning;                    // something the user should know, or empty
};

struct ReadResult {
  bool ok = false;
  std::string error;
  TileData data;
};

// The last arrays `pal_NAME` and `NAME` of a listing's text.
ReadResult read_listing(const std::string& text, const std::string& name);

// The palette and the tiles that the header of an FR file names.
ReadResult read_fr_file(const std::vector<std::uint8_t>& bytes);

struct DrawResult {
  bool ok = false;
  std::string error;
  std::vector<std::uint8_t> bmp;
};

// An 8-bit bottom-up BMP: `across` tiles per row, each pixel `scale` x
// `scale`; the colour table's first 16 entries are the palette.
DrawResult draw_tiles(const TileData& data, int across, int scale);

}  // namespace tileconv::view
