// Several palettes for one region: each tile's colours, the palettes they
// are packed into (or the fixed ones of a palette file), each tile's
// palette, and its pixels as indices of that palette.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "convert/convert.h"
#include "convert/palette_packing.h"
#include "convert/tile_set.h"
#include "source/colours.h"

namespace tileconv {

// The most palettes a record may ask for, and the colours one holds
// besides the shared colour 0.
constexpr int kMostPalettes = 16;
constexpr int kColoursBesideZero = 15;

// One 8x8 cell's pixels, rows from the top, each an index of the region's
// colour list (or, once its palette is known, of that palette).
using TilePixels = std::array<std::uint8_t, 64>;

// A region's cells before their palettes are known: every pixel an index of
// the picture's own colour list, which holds the colours in order of first
// appearance (rows from the top), colour 0 first: the picture's
// transparency where it has one, else the colour every palette shares.
struct RegionTiles {
  std::int64_t cells_across = 0;
  std::int64_t left = 0;  // the region's top-left pixel in the picture
  std::int64_t top = 0;
  std::vector<ColourEntry> colours;  // at most 256
  bool colour0_transparent = false;
  std::vector<TilePixels> cells;  // rows of cells from the top, each left to right
};

// Why a region's tiles take no palettes: a tile of more colours than a
// palette holds (`count` its colours besides colour 0), no packing into
// the palettes allowed (`count` and `lower_bound` the fewest palettes the
// bounds and the search show a packing needs, `proved` where that is more
// than allowed, not where the search was cut off first), a tile that no
// fixed palette holds (`rgb` a colour missing).
enum class PaletteProblem { TileTooManyColours, TooManyPalettes, TileInNoPalette };

// The problem and where it is: the tile's cell (column and row in the
// region) and a pixel of it in the picture's coordinates, with its colour.
// Where too many palettes are needed, the tile is the first in cell order
// that none of the palettes allowed takes when they are filled cell by
// cell, and the pixel its first of a colour they all lack.
struct PaletteFailure {
  PaletteProblem problem = PaletteProblem::TileTooManyColours;
  std::int64_t column = 0;
  std::int64_t row = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  int count = 0;
  bool proved = false;
  int lower_bound = 0;
  std::uint32_t rgb = 0;
};

// The colours of each distinct set the tiles use (colour 0 left out),
// in order of the first cell that uses it, and each cell's set.
struct TileColourSets {
  std::vector<ColourSet> sets;
  std::vector<int> set_of_cell;
};

// Each cell's colours other than colour 0; a cell of more than 15 fails,
// naming the pixel where its 16th appears.
std::optional<PaletteFailure> tile_colour_sets(const RegionTiles& region, TileColourSets& found);

// The palettes a region's tiles take: 16 words each, entry 0 the shared
// colour, unused entries 0; each cell's palette number and its pixels as
// indices of that palette. `packing` says how packed palettes were found.
struct TilePalettes {
  std::vector<Palette> palettes;
  std::vector<int> palette_of_cell;
  std::vector<TilePixels> cells;
  PackingStats packing;
};

// Packs the region's tiles into at most `most` palettes (1 to 16), as few as
// the search finds. Inside each palette the colours keep the colour list's
// order; a colour list that one palette holds whole is that palette as it
// is, the single palette of a record that asks for one.
std::optional<PaletteFailure> packed_tile_palettes(const RegionTiles& region, int most, TilePalettes& result,
                                                   std::int64_t step_limit = kPackingSearchSteps);

// The fixed palettes of a palette file: entries 0 to 15 palette 0, 16 to
// 31 palette 1, and so on, at most `most` palettes (entries beyond them
// are not used; the last palette's missing entries are 0). The cells'
// colours are the picture's own, not yet mapped to the file. Each cell
// takes the first palette that holds all its colours, a colour held by its
// own entry or else by the one entry of its 12-bit word. Colour 0 takes
// entry 0 where it is the picture's transparency, and is a colour like any
// other where not.
std::optional<PaletteFailure> fixed_tile_palettes(const RegionTiles& region, const TargetPalette& file, int most,
                                                  TilePalettes& result);

// A cell's 4-bit pixels as the converter stores a tile.
TileRows tile_rows_of(const TilePixels& pixels);

}  // namespace tileconv
