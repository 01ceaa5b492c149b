// Reading converted data back: the arrays of a listing, or an FR file, as a
// palette and a sequence of tiles, and drawing them into a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "view/picture.h"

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

// One array of a listing: "short NAME[]={", its words, "};".
struct ListingArray {
  std::string name;
  std::vector<std::uint16_t> words;
};

// Every array of a listing's text, in order; false, with the reason, for a
// listing that is not one.
bool read_listing_arrays(const std::string& text, std::vector<ListingArray>& arrays, std::string& error);

// The palette and tiles of the arrays `pal_NAME` and `NAME`.
ReadResult tile_data_of(const ListingArray& palette, const ListingArray& tiles);

struct DrawResult {
  bool ok = false;
  std::string error;
  IndexedPicture picture;
};

// `across` tiles per row, each pixel `scale` x `scale`; the colours are the
// palette's, each 4-bit channel v widened to v x 17.
DrawResult draw_tiles(const TileData& data, int across, int scale);

}  // namespace tileconv::view
