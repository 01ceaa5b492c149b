// How a record that writes each tile once writes its tileset and map: the
// command line's --tiles and the rest, or the record's own options.
#pragma once

#include <cstdint>

#include "convert/tile_set.h"
#include "output/map_entry.h"

namespace tileconv {

// How a record that writes each tile once writes its tileset and map.
struct BackgroundSettings {
  TileChoice tiles = TileChoice::Every;  // --tiles, tiles=
  bool blank_first = false;              // --blank=first, blank=first
  MapEntryLayout entry;                  // --map-entry, map-entry=
  std::uint32_t tile_base = 0;           // --tile-base, tile-base=
  std::uint32_t palette_base = 0;        // --palette-base, palette-base=
  MapOrder order;                        // --map-order, map-order=
};

}  // namespace tileconv
