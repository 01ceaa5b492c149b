// Frames, metatiles and padded maps: where each of a sheet's or a screen's
// entries comes from. Only positions move here; no pixel is read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <vector>

#include "convert/sheets.h"

namespace tileconv {
namespace {

// a * b, or bad_alloc where the product does not fit a vector's size: the
// sizes come from keys and pictures, and the program reports a record too
// large for memory where any allocation fails.
std::size_t checked_product(std::int64_t a, std::int64_t b) {
  constexpr auto most = static_cast<std::int64_t>(PTRDIFF_MAX / sizeof(MapCell));
  if (a < 0 || b < 0 || (a != 0 && b > most / a)) throw std::bad_alloc();
  return static_cast<std::size_t>(a * b);
}

// The cells of frame `number` (frames in rows of `frames_across`), rows
// from its top, appended in order.
void append_frame_cells(std::vector<std::int64_t>& out, std::int64_t across, FrameSize frame,
                        std::int64_t frames_across, std::int64_t number) {
  const std::int64_t top = (number / frames_across) * frame.down;
  const std::int64_t left = (number % frames_across) * frame.across;
  for (std::int64_t row = 0; row < frame.down; ++row) {
    for (std::int64_t column = 0; column < frame.across; ++column) out.push_back((top + row) * across + left + column);
  }
}

// Each frame's block at the next free place of the grid. Frames are all one
// size, so the places of a band fill left to right, per_band of them.
void place_frames_in_grid(FrameOrder& order, std::int64_t across, FrameSize frame, std::int64_t frames_across,
                          std::int64_t grid_across) {
  const std::int64_t per_band = grid_across / frame.across;
  const std::int64_t bands = (order.frames + per_band - 1) / per_band;
  const auto band_rows = static_cast<std::int64_t>(checked_product(bands, frame.down));
  order.cell_of_tile.assign(checked_product(band_rows, grid_across), -1);
  std::vector<std::int64_t> cells;
  for (std::int64_t number = 0; number < order.frames; ++number) {
    cells.clear();
    append_frame_cells(cells, across, frame, frames_across, number);
    const std::int64_t top = (number / per_band) * frame.down;
    const std::int64_t left = (number % per_band) * frame.across;
    for (std::int64_t k = 0; k < order.frame_tiles; ++k) {
      const std::int64_t at = (top + k / frame.across) * grid_across + left + k % frame.across;
      order.cell_of_tile[static_cast<std::size_t>(at)] = cells[static_cast<std::size_t>(k)];
    }
  }
}

bool same_cell(const MapCell& a, const MapCell& b) {
  return a.tile == b.tile && a.hflip == b.hflip && a.vflip == b.vflip && a.palette == b.palette;
}

std::uint64_t hash_of_block(const std::vector<MapCell>& block) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const MapCell& cell : block) {
    const std::uint64_t word = (std::uint64_t{cell.tile} << 2) ^ (std::uint64_t{cell.palette} << 34) ^
                               (cell.hflip ? 1u : 0u) ^ (cell.vflip ? 2u : 0u);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
    hash ^= hash >> 29;
  }
  return hash;
}

// Metatiles found so far, each block's hash naming the metatiles that may
// equal it; the table itself holds the cells that settle it.
struct BlockIndex {
  std::unordered_multimap<std::uint64_t, std::uint32_t> by_hash;
  std::size_t block_cells = 0;
};

bool block_is_metatile(const std::vector<MapCell>& table, std::size_t block_cells, std::uint32_t number,
                       const std::vector<MapCell>& block) {
  const auto first = table.begin() + static_cast<std::ptrdiff_t>(number * block_cells);
  return std::equal(block.begin(), block.end(), first, same_cell);
}

// The metatile number of `block`, or -1 where none is stored.
std::int64_t find_block(const BlockIndex& index, const std::vector<MapCell>& table,
                        const std::vector<MapCell>& block) {
  const auto [first, last] = index.by_hash.equal_range(hash_of_block(block));
  for (auto it = first; it != last; ++it) {
    if (block_is_metatile(table, index.block_cells, it->second, block)) return it->second;
  }
  return -1;
}

std::uint32_t store_block(BlockIndex& index, std::vector<MapCell>& table, const std::vector<MapCell>& block) {
  if (table.size() / index.block_cells >= UINT32_MAX) throw std::bad_alloc();
  const auto number = static_cast<std::uint32_t>(table.size() / index.block_cells);
  table.insert(table.end(), block.begin(), block.end());
  index.by_hash.emplace(hash_of_block(block), number);
  return number;
}

// The block whose top left cell is cell (`top`, `left`) of `cells`.
void read_block(std::vector<MapCell>& block, const std::vector<MapCell>& cells, std::int64_t across,
                MetatileSize size, std::int64_t top, std::int64_t left) {
  block.clear();
  for (std::int64_t row = 0; row < size.down; ++row) {
    const auto start = cells.begin() + static_cast<std::ptrdiff_t>((top + row) * across + left);
    block.insert(block.end(), start, start + static_cast<std::ptrdiff_t>(size.across));
  }
}

// A block (`size` cells, rows) as drawn flipped: mirrored left to right
// with each cell's hflip turned where `hflip`, top to bottom with each
// cell's vflip turned where `vflip`. Flipping a block twice the same way
// gives it back, so the block a metatile draws flipped and the metatile a
// block is, flipped, are found by one and the same flip.
void flip_block(std::vector<MapCell>& out, const MapCell* block, MetatileSize size, bool hflip, bool vflip) {
  out.clear();
  for (std::int64_t row = 0; row < size.down; ++row) {
    const std::int64_t from_row = vflip ? size.down - 1 - row : row;
    for (std::int64_t column = 0; column < size.across; ++column) {
      const std::int64_t from_column = hflip ? size.across - 1 - column : column;
      MapCell cell = block[from_row * size.across + from_column];
      cell.hflip = cell.hflip != hflip;
      cell.vflip = cell.vflip != vflip;
      out.push_back(cell);
    }
  }
}

// The map cell of one block: a stored metatile as it is or flipped (in the
// order none, across, down, both), else a new metatile.
MapCell metatile_of_block(BlockIndex& index, std::vector<MapCell>& table, const std::vector<MapCell>& block,
                          MetatileSize size, bool flips, std::vector<MapCell>& flipped) {
  MapCell entry;
  const int ways = flips ? 4 : 1;
  for (int way = 0; way < ways; ++way) {
    const bool hflip = (way & 1) != 0;
    const bool vflip = (way & 2) != 0;
    if (way > 0) flip_block(flipped, block.data(), size, hflip, vflip);
    const std::int64_t found = find_block(index, table, way > 0 ? flipped : block);
    if (found < 0) continue;
    entry.tile = static_cast<std::uint32_t>(found);
    entry.hflip = hflip;
    entry.vflip = vflip;
    return entry;
  }
  entry.tile = store_block(index, table, block);
  return entry;
}

}  // namespace

FrameOrder frame_order(std::int64_t across, std::int64_t down, FrameSize frame, FrameLayout layout) {
  FrameOrder order;
  if (!frames_fit(across, down, frame) || !frame_fits_grid(frame, layout) || layout.grid_across < 0) return order;
  const std::size_t region_cells = checked_product(across, down);
  const std::int64_t frames_across = across / frame.across;
  order.frames = frames_across * (down / frame.down);
  order.frame_tiles = static_cast<std::int64_t>(checked_product(frame.across, frame.down));
  if (layout.grid_across > 0) {
    place_frames_in_grid(order, across, frame, frames_across, layout.grid_across);
    return order;
  }
  order.cell_of_tile.reserve(region_cells);
  for (std::int64_t number = 0; number < order.frames; ++number) {
    append_frame_cells(order.cell_of_tile, across, frame, frames_across, number);
  }
  return order;
}

Metatiles find_metatiles(const std::vector<MapCell>& cells, std::int64_t across, MetatileSize size, bool flips) {
  Metatiles metatiles;
  if (across <= 0 || !metatiles_fit(across, 0, size)) return metatiles;
  const std::int64_t down = static_cast<std::int64_t>(cells.size()) / across;
  if (!metatiles_fit(across, down, size)) return metatiles;
  BlockIndex index;
  index.block_cells = checked_product(size.across, size.down);
  std::vector<MapCell> block;
  std::vector<MapCell> flipped;
  metatiles.map.reserve(cells.size() / index.block_cells);
  for (std::int64_t top = 0; top < down; top += size.down) {
    for (std::int64_t left = 0; left < across; left += size.across) {
      read_block(block, cells, across, size, top, left);
      metatiles.map.push_back(metatile_of_block(index, metatiles.table, block, size, flips, flipped));
    }
  }
  return metatiles;
}

std::vector<MapCell> cells_of_metatiles(const Metatiles& metatiles, std::int64_t map_across, MetatileSize size) {
  if (map_across <= 0 || size.across <= 0 || size.down <= 0) return {};
  const std::size_t block_cells = checked_product(size.across, size.down);
  const std::size_t stored = metatiles.table.size() / block_cells;
  const auto map_down = static_cast<std::int64_t>((metatiles.map.size() + static_cast<std::size_t>(map_across) - 1) /
                                                  static_cast<std::size_t>(map_across));
  const std::int64_t across = static_cast<std::int64_t>(checked_product(map_across, size.across));
  const auto rows = static_cast<std::int64_t>(checked_product(map_down, size.down));
  std::vector<MapCell> cells(checked_product(rows, across));
  std::vector<MapCell> drawn;
  for (std::size_t k = 0; k < metatiles.map.size(); ++k) {
    const MapCell& entry = metatiles.map[k];
    if (entry.tile >= stored) continue;
    flip_block(drawn, metatiles.table.data() + entry.tile * block_cells, size, entry.hflip, entry.vflip);
    const std::int64_t top = static_cast<std::int64_t>(k) / map_across * size.down;
    const std::int64_t left = static_cast<std::int64_t>(k) % map_across * size.across;
    for (std::int64_t row = 0; row < size.down; ++row) {
      std::copy_n(drawn.begin() + static_cast<std::ptrdiff_t>(row * size.across), size.across,
                  cells.begin() + static_cast<std::ptrdiff_t>((top + row) * across + left));
    }
  }
  return cells;
}

std::vector<std::uint32_t> padded_map(const std::vector<std::uint32_t>& entries, std::int64_t across,
                                      std::int64_t down, MapSize size, std::uint32_t fill) {
  if (size.across <= 0 || size.down <= 0) return {};
  std::vector<std::uint32_t> map(checked_product(size.across, size.down), fill);
  if (across <= 0) return map;
  // Only what the entries hold and the size has room for is copied.
  const std::int64_t rows = std::min({down, size.down, static_cast<std::int64_t>(entries.size()) / across});
  const std::int64_t columns = std::min(across, size.across);
  for (std::int64_t row = 0; row < rows; ++row) {
    std::copy_n(entries.begin() + static_cast<std::ptrdiff_t>(row * across), columns,
                map.begin() + static_cast<std::ptrdiff_t>(row * size.across));
  }
  return map;
}

}  // namespace tileconv
