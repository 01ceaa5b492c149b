// Records laid out as a sheet or a screen drawn back as the region they
// came from: frames put back where the region had them, a map of
// metatiles drawn through its table, a map padded to the screen drawn
// whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/background_settings.h"
#include "view/tile_data.h"

namespace tileconv::view {

// Cells across and down: a region's, or a map's entries.
struct CellsShape {
  std::int64_t across = 0;
  std::int64_t down = 0;
};

// How a record's map was written: its entries across and down (none for a
// map of the region's cells), and the entries of its metatile table where
// it names metatiles.
struct WrittenMap {
  CellsShape shape;
  std::vector<std::uint32_t> metatiles;
};

// The entries the map holds: as written, or one a cell of the region.
CellsShape map_shape(const WrittenMap& map, CellsShape region);

// The tiles of a record of frame-size=, as its tile memory holds them
// (frame after frame, or a 2d grid), each put back in the cell of the
// region it came from, the region's cells in rows; the tiles as they are
// where the region is no whole number of frames, which tileconv turns
// away.
bool frames_in_region(const TileData& framed, const BackgroundSettings& background, CellsShape region,
                      TileData& drawn, std::string& error);

// A map drawn back: the region's tiles, or a padded map's whole; its
// cells across; and whether it is the region's part of a padded map.
struct DrawnMap {
  TileData tiles;
  std::int64_t across = 0;
  bool cropped = false;
};

// A background record's map drawn through `tileset`: `cells` (map_cells of
// the entries, in the map's order) taken back into rows, metatiles drawn
// as their cells, frames put back in the region. A map padded to
// map-size= is drawn whole; where it names a tile or a metatile that the
// record's output lacks (its fill, as map-fill= gives it), the region's
// part alone. False, with the reason, where an entry of the region names
// what the output lacks.
bool draw_record_map(const TileData& tileset, const std::vector<UnpackedEntry>& cells, const WrittenMap& map,
                     const BackgroundSettings& background, CellsShape region, DrawnMap& drawn, std::string& error);

}  // namespace tileconv::view
