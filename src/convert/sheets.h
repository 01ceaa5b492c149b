// A region's cells laid out as the hardware holds a sheet or a screen:
// sprite frames in tile memory, metatiles and the map that places them,
// maps padded to the screen, the artist's own palette banks, and tiles
// shared by their palettes once packed. Each step works on a record's cells
// held whole, between reading them and placing them in the tileset.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "convert/tile_set.h"
#include "source/colours.h"

namespace tileconv {

// frame-size=WxH, in cells (the key's pixels over 8); none where 0.
struct FrameSize {
  std::int64_t across = 0;
  std::int64_t down = 0;
  bool operator==(const FrameSize&) const = default;
};

// frame-layout=: 1d (each frame's tiles after the last's), or 2d:N (each
// frame a block of its cells in a grid `grid_across` tiles wide).
struct FrameLayout {
  std::int64_t grid_across = 0;  // 0: 1d
  bool operator==(const FrameLayout&) const = default;
};

// Where each of a sheet's tiles comes from: the region's cell (rows of
// cells from the top, each left to right), or -1 for an all-zero tile of
// an empty place of a 2d grid.
struct FrameOrder {
  std::vector<std::int64_t> cell_of_tile;
  std::int64_t frames = 0;
  std::int64_t frame_tiles = 0;  // across * down
};

// A region of `across` x `down` cells cut into frames of `frame` cells,
// frames in rows from the top, each frame's cells in rows: in 1d one frame
// after the other; in 2d each frame placed as a block at the next free
// place, left to right, in a grid `layout.grid_across` tiles wide, a new
// band of frame.down rows begun where it does not fit, the places left
// over -1. The region is a whole number of frames, and a frame no wider
// than the grid (the caller checks both: frames_fit, frame_fits_grid).
FrameOrder frame_order(std::int64_t across, std::int64_t down, FrameSize frame, FrameLayout layout);
inline bool frames_fit(std::int64_t across, std::int64_t down, FrameSize frame) {
  return frame.across > 0 && frame.down > 0 && across % frame.across == 0 && down % frame.down == 0;
}
inline bool frame_fits_grid(FrameSize frame, FrameLayout layout) {
  return layout.grid_across == 0 || frame.across <= layout.grid_across;
}

// metatiles=WxH, in cells; none where 0.
struct MetatileSize {
  std::int64_t across = 0;
  std::int64_t down = 0;
  bool operator==(const MetatileSize&) const = default;
};

// A map cut into metatiles: each distinct block once, in order of first
// appearance (blocks in rows from the top), as across x down cells in
// rows; and the map of blocks, each cell naming its metatile (`tile`) and
// how that metatile is flipped to draw it (`palette` 0).
struct Metatiles {
  std::vector<MapCell> table;  // across * down cells a metatile
  std::vector<MapCell> map;    // (map across / size.across) cells a row
};

// The blocks of `cells` (`across` cells a row) of `size` cells. Where
// `flips` (metatiles-flip=yes, and the entry has the flip bits), a block
// that is a stored metatile flipped (its cells mirrored, each cell's flip
// turned) names it flipped: none, then across, down, both. The map is a
// whole number of blocks (the caller checks: metatiles_fit).
Metatiles find_metatiles(const std::vector<MapCell>& cells, std::int64_t across, MetatileSize size, bool flips);
inline bool metatiles_fit(std::int64_t across, std::int64_t down, MetatileSize size) {
  return size.across > 0 && size.down > 0 && across % size.across == 0 && down % size.down == 0;
}

// The cells a metatile map draws (`map_across` metatiles a row): each
// metatile's cells in its place, a flipped one's mirrored with their flips
// turned; the map entries' palettes play no part. A metatile number beyond
// the table, and the places a short last row leaves, draw as cells of
// tile 0, unflipped, palette 0.
std::vector<MapCell> cells_of_metatiles(const Metatiles& metatiles, std::int64_t map_across, MetatileSize size);

// map-size=WxH, in entries; none where 0.
struct MapSize {
  std::int64_t across = 0;
  std::int64_t down = 0;
  bool operator==(const MapSize&) const = default;
};

// A map's entries (`across` x `down`, rows from the top) placed at the top
// left of a map of `size`, the rest `fill`. The map is no larger than the
// size either way (the caller checks).
std::vector<std::uint32_t> padded_map(const std::vector<std::uint32_t>& entries, std::int64_t across,
                                      std::int64_t down, MapSize size, std::uint32_t fill);

// palette-banks=yes: each cell's indices (of a picture's palette of up to
// 256) split into a bank, the index's bits above `bits`, and a colour, its
// low `bits`; the cell's indices become its colours. The bank of each
// cell; or the first cell (in order) that draws from two banks, and two
// of its pixels that do.
struct BankedCells {
  std::vector<int> bank_of_cell;
  int highest_bank = -1;  // -1 for no cells
  // A cell that mixes banks: its number, and its first pixel (0-63) of
  // a bank other than that of its pixel 0.
  std::optional<std::int64_t> mixed_cell;
  int mixed_pixel = 0;
};
BankedCells split_into_banks(std::vector<IndexTile>& cells, int bits);

// The palettes banks 0 to `highest_bank` hold: bank B the picture's
// colours B * 2^bits to (B + 1) * 2^bits - 1, those the picture lacks as
// zero colours.
std::vector<std::vector<ColourEntry>> bank_palettes(const std::vector<ColourEntry>& picture_colours, int bits,
                                                    int highest_bank);

// share-tiles=yes: tiles in turn, where a cell's pattern of colour
// positions equals an earlier cell's under another palette, entries 1 to
// 2^bits - 1 of its palette are reordered to make its indices the earlier
// cell's, where no cell met before in that palette changes its indices
// (their entries stay put); the cells' indices and the palettes are
// changed in place. A palette reordered grows to the entries it needs
// (the new ones zero colours). Index 0 never moves.
void share_patterns(std::vector<IndexTile>& cells, const std::vector<int>& palette_of_cell,
                    std::vector<std::vector<ColourEntry>>& palettes, int bits);

}  // namespace tileconv
