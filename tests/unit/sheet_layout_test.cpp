// Where a sheet's tiles and a screen's entries come from: sprite frames in
// one- and two-dimensional tile memory, metatiles and the map that places
// them, and maps padded to the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "convert/sheets.h"

namespace tileconv {
namespace {

// The cells of the frame at (`left`, `top`) cells of a region `across` cells
// wide, rows from the frame's top, as a record of that rectangle alone
// would read them.
std::vector<std::int64_t> cut_frame(std::int64_t across, std::int64_t left, std::int64_t top, FrameSize frame) {
  std::vector<std::int64_t> cells;
  for (std::int64_t y = top; y < top + frame.down; ++y) {
    for (std::int64_t x = left; x < left + frame.across; ++x) cells.push_back(y * across + x);
  }
  return cells;
}

TEST(FrameOrder, OneDimensionalFramesAreTheFramesCutOneByOne) {
  struct Case {
    std::string name;
    std::int64_t across, down;
    FrameSize frame;
  };
  const Case cases[] = {
      {"128x128 pixels of 16x16 frames", 16, 16, {2, 2}},
      {"128x128 pixels of 32x64 frames", 16, 16, {4, 8}},
      {"a sheet of one frame", 16, 16, {16, 16}},
      {"a sheet of one frame wider than high", 3, 2, {3, 2}},
      {"frames of one cell", 5, 3, {1, 1}},
      {"frames taller than wide", 4, 6, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int64_t> expected;
    for (std::int64_t top = 0; top < c.down; top += c.frame.down) {
      for (std::int64_t left = 0; left < c.across; left += c.frame.across) {
        const std::vector<std::int64_t> cells = cut_frame(c.across, left, top, c.frame);
        expected.insert(expected.end(), cells.begin(), cells.end());
      }
    }
    const FrameOrder order = frame_order(c.across, c.down, c.frame, FrameLayout{});
    EXPECT_EQ(order.cell_of_tile, expected);
    EXPECT_EQ(order.frames, (c.across / c.frame.across) * (c.down / c.frame.down));
    EXPECT_EQ(order.frame_tiles, c.frame.across * c.frame.down);
  }
}

TEST(FrameOrder, TwoDimensionalFramesAreBlocksOfAGrid) {
  struct Case {
    std::string name;
    std::int64_t across, down;
    FrameSize frame;
    std::int64_t grid_across;
    std::vector<std::int64_t> grid;  // rows of grid_across tiles
  };
  const Case cases[] = {
      {"two frames fill the grid exactly", 4, 2, {2, 2}, 4, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"a sheet of one frame", 3, 2, {3, 2}, 3, {0, 1, 2, 3, 4, 5}},
      {"a column of places left over", 4, 2, {2, 2}, 5, {0, 1, 2, 3, -1, 4, 5, 6, 7, -1}},
      {"the last band half full",
       6,
       2,
       {2, 2},
       4,
       {0, 1, 2, 3, 6, 7, 8, 9, 4, 5, -1, -1, 10, 11, -1, -1}},
      {"one frame a band, frames stacked", 2, 6, {2, 2}, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"two frames a band, three bands", 5, 2, {1, 2}, 2, {0, 1, 5, 6, 2, 3, 7, 8, 4, -1, 9, -1}},
      {"a frame wider than half the grid", 6, 1, {3, 1}, 4, {0, 1, 2, -1, 3, 4, 5, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameOrder order = frame_order(c.across, c.down, c.frame, FrameLayout{c.grid_across});
    EXPECT_EQ(order.cell_of_tile, c.grid);
    EXPECT_EQ(order.frames, (c.across / c.frame.across) * (c.down / c.frame.down));
    EXPECT_EQ(order.frame_tiles, c.frame.across * c.frame.down);
  }
}

TEST(FrameOrder, EachFrameOfALargeSheetIsOneBlockOfTheGrid) {
  // 64 frames of 16x16 pixels in a grid 6 tiles wide: three frames a band,
  // 22 bands, the last holding one frame.
  const FrameSize frame{2, 2};
  const std::int64_t grid_across = 6;
  const FrameOrder order = frame_order(16, 16, frame, FrameLayout{grid_across});
  ASSERT_EQ(order.frames, 64);
  ASSERT_EQ(order.cell_of_tile.size(), std::size_t{22 * 2 * 6});
  for (std::int64_t number = 0; number < order.frames; ++number) {
    SCOPED_TRACE(number);
    const std::int64_t top = number / 3 * frame.down;
    const std::int64_t left = number % 3 * frame.across;
    std::vector<std::int64_t> block;
    for (std::int64_t y = top; y < top + frame.down; ++y) {
      for (std::int64_t x = left; x < left + frame.across; ++x) {
        block.push_back(order.cell_of_tile[static_cast<std::size_t>(y * grid_across + x)]);
      }
    }
    EXPECT_EQ(block, cut_frame(16, number % 8 * frame.across, number / 8 * frame.down, frame));
  }
  std::int64_t holes = 0;
  for (const std::int64_t cell : order.cell_of_tile) holes += cell == -1 ? 1 : 0;
  EXPECT_EQ(holes, 2 * 2 * 2) << "the two places the last band leaves";
}

TEST(FrameOrder, AGridTooLargeForMemoryIsAnAllocationFailure) {
  EXPECT_THROW(frame_order(2, 2, FrameSize{1, 1}, FrameLayout{std::int64_t{1} << 62}), std::bad_alloc);
  EXPECT_THROW(frame_order(std::int64_t{1} << 40, std::int64_t{1} << 40, FrameSize{1, 1}, FrameLayout{}),
               std::bad_alloc);
}

using CellKey = std::tuple<std::uint32_t, bool, bool, std::uint32_t>;

std::vector<CellKey> keys_of(const std::vector<MapCell>& cells) {
  std::vector<CellKey> keys;
  for (const MapCell& cell : cells) keys.emplace_back(cell.tile, cell.hflip, cell.vflip, cell.palette);
  return keys;
}

MapCell cell(std::uint32_t tile, bool hflip = false, bool vflip = false, std::uint32_t palette = 0) {
  return MapCell{tile, hflip, vflip, palette};
}

// A block as the map draws it flipped, written here as the hardware draws
// a flipped block of tiles: the places mirrored, each tile flipped too.
std::vector<MapCell> drawn_flipped(const std::vector<MapCell>& block, MetatileSize size, bool hflip, bool vflip) {
  std::vector<MapCell> out;
  for (std::int64_t y = 0; y < size.down; ++y) {
    for (std::int64_t x = 0; x < size.across; ++x) {
      const std::int64_t from_y = vflip ? size.down - 1 - y : y;
      const std::int64_t from_x = hflip ? size.across - 1 - x : x;
      MapCell c = block[static_cast<std::size_t>(from_y * size.across + from_x)];
      c.hflip ^= hflip;
      c.vflip ^= vflip;
      out.push_back(c);
    }
  }
  return out;
}

// The metatile numbers of a map, each new one the next number.
void expect_numbered_in_order_of_first_appearance(const std::vector<MapCell>& map) {
  std::uint32_t next = 0;
  for (const MapCell& entry : map) {
    ASSERT_LE(entry.tile, next);
    if (entry.tile == next) ++next;
  }
}

// Block `number` of a map `blocks_across` blocks a row written over `cells`.
void put_block(std::vector<MapCell>& cells, std::int64_t blocks_across, std::int64_t number, MetatileSize size,
               const std::vector<MapCell>& block) {
  const std::int64_t across = blocks_across * size.across;
  const std::int64_t top = number / blocks_across * size.down;
  const std::int64_t left = number % blocks_across * size.across;
  for (std::int64_t i = 0; i < size.across * size.down; ++i) {
    const std::int64_t at = (top + i / size.across) * across + left + i % size.across;
    cells[static_cast<std::size_t>(at)] = block[static_cast<std::size_t>(i)];
  }
}

// The cells a metatile map draws, each metatile fetched from the table
// and flipped as its entry says.
std::vector<MapCell> draw_back(const Metatiles& metatiles, std::int64_t map_across, MetatileSize size) {
  const auto block_cells = static_cast<std::size_t>(size.across * size.down);
  std::vector<MapCell> cells(metatiles.map.size() * block_cells);
  for (std::size_t k = 0; k < metatiles.map.size(); ++k) {
    const MapCell& entry = metatiles.map[k];
    if ((entry.tile + 1) * block_cells > metatiles.table.size()) continue;  // the comparison then fails
    const auto first = metatiles.table.begin() + static_cast<std::ptrdiff_t>(entry.tile * block_cells);
    const std::vector<MapCell> stored(first, first + static_cast<std::ptrdiff_t>(block_cells));
    const std::vector<MapCell> block = drawn_flipped(stored, size, entry.hflip, entry.vflip);
    put_block(cells, map_across, static_cast<std::int64_t>(k), size, block);
  }
  return cells;
}

struct PlacedBlocks {
  std::vector<MapCell> cells;
  std::int64_t across = 0;         // in cells
  std::int64_t blocks_across = 0;  // in blocks
  std::set<std::pair<int, int>> placed;  // (block, flip) pairs used
};

// `blocks` (each of `size` cells) placed over a map of `blocks_across` x
// `blocks_down`, each at least once, the rest at random, each flipped at
// random where `flipped`. mt19937's numbers are the same everywhere; only
// its raw output is used, the distributions being the library's own.
PlacedBlocks place_blocks(const std::vector<std::vector<MapCell>>& blocks, MetatileSize size,
                          std::int64_t blocks_across, std::int64_t blocks_down, bool flipped) {
  std::mt19937 random(48);
  const auto count = static_cast<std::size_t>(blocks_across * blocks_down);
  std::vector<int> order(count);
  for (std::size_t k = 0; k < count; ++k) order[k] = static_cast<int>(k < blocks.size() ? k : random() % blocks.size());
  for (std::size_t k = count - 1; k > 0; --k) std::swap(order[k], order[random() % (k + 1)]);
  PlacedBlocks placed;
  placed.across = blocks_across * size.across;
  placed.blocks_across = blocks_across;
  placed.cells.resize(count * static_cast<std::size_t>(size.across * size.down));
  for (std::size_t k = 0; k < count; ++k) {
    const int flip = flipped ? static_cast<int>(random() % 4) : 0;
    placed.placed.emplace(order[k], flip);
    const std::vector<MapCell>& unflipped = blocks[static_cast<std::size_t>(order[k])];
    const std::vector<MapCell> block = drawn_flipped(unflipped, size, (flip & 1) != 0, (flip & 2) != 0);
    put_block(placed.cells, blocks_across, static_cast<std::int64_t>(k), size, block);
  }
  return placed;
}

// 20 blocks of 2x2 cells, no two alike under any flip: block b's tiles are
// 4b to 4b + 3, its cells' flips and palettes mixed.
std::vector<std::vector<MapCell>> twenty_blocks() {
  std::vector<std::vector<MapCell>> blocks;
  for (std::uint32_t b = 0; b < 20; ++b) {
    std::vector<MapCell> block;
    for (std::uint32_t k = 0; k < 4; ++k) block.push_back(cell(4 * b + k, (b + k) % 3 == 0, (b * k) % 2 == 1, b % 5));
    blocks.push_back(block);
  }
  return blocks;
}

TEST(Metatiles, ABlockPlacedAtRandomIsStoredOnceAndTheMapDrawsThePictureBack) {
  struct Case {
    std::string name;
    bool placed_flipped;
    bool flips;
  };
  const Case cases[] = {
      {"no block flipped, flips not asked", false, false},
      {"no block flipped, flips asked", false, true},
      {"blocks flipped, flips not asked", true, false},
      {"blocks flipped, flips asked", true, true},
  };
  const MetatileSize size{2, 2};
  const std::vector<std::vector<MapCell>> blocks = twenty_blocks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlacedBlocks placed = place_blocks(blocks, size, 15, 10, c.placed_flipped);
    const Metatiles metatiles = find_metatiles(placed.cells, placed.across, size, c.flips);
    const std::size_t expected = c.flips ? blocks.size() : placed.placed.size();
    if (c.placed_flipped) {
      ASSERT_GT(placed.placed.size(), blocks.size()) << "the seed flips some blocks";
    }
    EXPECT_EQ(metatiles.table.size(), expected * 4);
    ASSERT_EQ(metatiles.map.size(), std::size_t{150});
    expect_numbered_in_order_of_first_appearance(metatiles.map);
    for (const MapCell& entry : metatiles.map) {
      EXPECT_EQ(entry.palette, 0u);
      if (!c.flips) {
        EXPECT_FALSE(entry.hflip || entry.vflip);
      }
    }
    ASSERT_LE(metatiles.table.size(), expected * 4);
    EXPECT_EQ(keys_of(draw_back(metatiles, placed.blocks_across, size)), keys_of(placed.cells));
    EXPECT_EQ(keys_of(cells_of_metatiles(metatiles, placed.blocks_across, size)), keys_of(placed.cells));
  }
}

TEST(Metatiles, HundredsOfThousandsOfBlocksAreFoundInOnePass) {
  // 1,000 x 240 blocks of 2x1 cells, each new, then the same again flipped
  // across: a search through the stored metatiles for each block would
  // take far longer than the test's time allows.
  const std::int64_t blocks_across = 1000;
  const std::int64_t blocks_down = 240;
  const MetatileSize size{2, 1};
  std::vector<MapCell> cells;
  for (std::uint32_t k = 0; k < blocks_across * blocks_down / 2; ++k) {
    cells.push_back(cell(2 * k));
    cells.push_back(cell(2 * k + 1, false, false, k % 7));
  }
  for (std::uint32_t k = 0; k < blocks_across * blocks_down / 2; ++k) {
    cells.push_back(cell(2 * k + 1, true, false, k % 7));
    cells.push_back(cell(2 * k, true));
  }
  const Metatiles metatiles = find_metatiles(cells, blocks_across * size.across, size, true);
  ASSERT_EQ(metatiles.map.size(), static_cast<std::size_t>(blocks_across * blocks_down));
  EXPECT_EQ(metatiles.table.size(), std::size_t{120000 * 2}) << "half the blocks new, two cells each";
  EXPECT_EQ(keys_of(cells_of_metatiles(metatiles, blocks_across, size)), keys_of(cells));
}

TEST(Metatiles, EachBlockNamesTheFirstStoredMetatileInTheOrderOfFlips) {
  struct Case {
    std::string name;
    MetatileSize size;
    std::int64_t across;
    bool flips;
    std::vector<MapCell> cells;
    std::vector<MapCell> table;
    std::vector<MapCell> map;
  };
  const Case cases[] = {
      {"a cell and its three flips, flips asked",
       {1, 1},
       4,
       true,
       {cell(5), cell(5, true), cell(5, false, true), cell(5, true, true)},
       {cell(5)},
       {cell(0), cell(0, true), cell(0, false, true), cell(0, true, true)}},
      {"a cell and its three flips, flips not asked",
       {1, 1},
       4,
       false,
       {cell(5), cell(5, true), cell(5, false, true), cell(5, true, true)},
       {cell(5), cell(5, true), cell(5, false, true), cell(5, true, true)},
       {cell(0), cell(1), cell(2), cell(3)}},
      {"one tile under two palettes is two metatiles",
       {1, 1},
       2,
       true,
       {cell(5, false, false, 1), cell(5, false, false, 2)},
       {cell(5, false, false, 1), cell(5, false, false, 2)},
       {cell(0), cell(1)}},
      {"a block mirrored is found flipped across",
       {2, 1},
       2,
       true,
       {cell(1), cell(2), cell(2, true), cell(1, true)},
       {cell(1), cell(2)},
       {cell(0), cell(0, true)}},
      {"a block upside down, its tiles in their places, is found flipped down",
       {1, 2},
       2,
       true,
       {cell(1), cell(2, false, true), cell(2), cell(1, false, true)},
       {cell(1), cell(2)},
       {cell(0), cell(0, false, true)}},
      {"a block equal to itself mirrored is found unflipped",
       {2, 1},
       2,
       true,
       {cell(1), cell(1, true), cell(1), cell(1, true)},
       {cell(1), cell(1, true)},
       {cell(0), cell(0)}},
      {"mirrored and upside down alike: across comes first",
       {2, 1},
       2,
       true,
       {cell(1), cell(1, true, true), cell(1, false, true), cell(1, true)},
       {cell(1), cell(1, true, true)},
       {cell(0), cell(0, true)}},
      {"upside down and turned round alike: down comes first",
       {2, 1},
       2,
       true,
       {cell(1), cell(1, true), cell(1, false, true), cell(1, true, true)},
       {cell(1), cell(1, true)},
       {cell(0), cell(0, false, true)}},
      {"a block turned round is found flipped both ways",
       {2, 2},
       2,
       true,
       {cell(1), cell(2), cell(3), cell(4), cell(4, true, true), cell(3, true, true), cell(2, true, true),
        cell(1, true, true)},
       {cell(1), cell(2), cell(3), cell(4)},
       {cell(0), cell(0, true, true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Metatiles metatiles = find_metatiles(c.cells, c.across, c.size, c.flips);
    EXPECT_EQ(keys_of(metatiles.table), keys_of(c.table));
    EXPECT_EQ(keys_of(metatiles.map), keys_of(c.map));
    const std::int64_t map_across = c.across / c.size.across;
    EXPECT_EQ(keys_of(cells_of_metatiles(metatiles, map_across, c.size)), keys_of(c.cells));
  }
}

TEST(Metatiles, AMetatileNumberBeyondTheTableDrawsBlankCells) {
  Metatiles metatiles;
  metatiles.table = {cell(7), cell(8)};
  metatiles.map = {cell(1), cell(0, true), cell(0)};
  const std::vector<MapCell> expected = {MapCell{}, MapCell{}, cell(8, true), cell(7, true),
                                         cell(7),   cell(8),   MapCell{},     MapCell{}};
  EXPECT_EQ(keys_of(cells_of_metatiles(metatiles, 2, MetatileSize{2, 1})), keys_of(expected))
      << "metatile 1 is not stored, and the last row stops short";
}

TEST(PaddedMap, TheEntriesStandAtTheTopLeftAndTheRestIsFill) {
  struct Case {
    std::string name;
    std::int64_t across, down;
    MapSize size;
  };
  const Case cases[] = {
      {"a GBA screen in a screen block", 30, 20, {32, 32}},
      {"the map already the size", 30, 20, {30, 20}},
      {"wider only", 30, 32, {32, 32}},
      {"taller only", 32, 20, {32, 32}},
      {"one entry", 1, 1, {4, 3}},
  };
  const std::uint32_t fill = 0xBEEF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> entries;
    for (std::int64_t k = 0; k < c.across * c.down; ++k) entries.push_back(static_cast<std::uint32_t>(1000 + k));
    const std::vector<std::uint32_t> map = padded_map(entries, c.across, c.down, c.size, fill);
    ASSERT_EQ(map.size(), static_cast<std::size_t>(c.size.across * c.size.down));
    std::int64_t in_place = 0;
    for (std::int64_t y = 0; y < c.size.down; ++y) {
      for (std::int64_t x = 0; x < c.size.across; ++x) {
        const bool inside = x < c.across && y < c.down;
        const std::uint32_t expected = inside ? entries[static_cast<std::size_t>(y * c.across + x)] : fill;
        ASSERT_EQ(map[static_cast<std::size_t>(y * c.size.across + x)], expected) << x << "," << y;
        in_place += inside ? 1 : 0;
      }
    }
    EXPECT_EQ(in_place, c.across * c.down);
  }
}

}  // namespace
}  // namespace tileconv
