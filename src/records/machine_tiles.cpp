#include "records/machine_tiles.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "convert/convert.h"
#include "source/band.h"

namespace tileconv {
namespace {

IndexTile flipped(const IndexTile& tile, bool across, bool down) {
  IndexTile out;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      out[static_cast<std::size_t>(8 * r + c)] = tile[static_cast<std::size_t>(8 * (down ? 7 - r : r) + (across ? 7 - c : c))];
    }
  }
  return out;
}

// The flips a choice allows, in the order they are tried.
std::vector<std::pair<bool, bool>> flips_of(TileChoice choice) {
  switch (choice) {
    case TileChoice::UniqueH: return {{false, false}, {true, false}};
    case TileChoice::UniqueV: return {{false, false}, {false, true}};
    case TileChoice::UniqueHV: return {{false, false}, {true, false}, {false, true}, {true, true}};
    default: return {{false, false}};
  }
}

// How light a colour looks, for ordering shades.
int lightness(const ColourEntry& colour) { return 299 * colour.red + 587 * colour.green + 114 * colour.blue; }

}  // namespace

std::vector<IndexTile> read_cells(Source& source) {
  const Region& region = source.region;
  const std::int64_t across = region.width / 8;
  std::vector<IndexTile> cells(static_cast<std::size_t>(across * (region.height / 8)));
  std::vector<std::uint8_t> unpacked;
  std::int64_t column = 0;
  std::int64_t row = 0;
  Band band;
  while (next_band(source, band)) {
    const Band piece = unpack_band(band, unpacked);
    for (std::int64_t tx = 0; tx + 8 <= piece.width; tx += 8) {
      const auto cell = static_cast<std::size_t>((row / 8) * across + (column + tx) / 8);
      if (cell >= cells.size()) break;
      for (std::int64_t r = 0; r < 8; ++r) {
        const std::uint8_t* from = piece.top_left + r * piece.row_step + tx;
        std::copy(from, from + 8, cells[cell].begin() + 8 * r);
      }
    }
    column += piece.width;
    if (column >= region.width) {
      column = 0;
      row += 8;
    }
  }
  return cells;
}

std::optional<FailureReport> depth_refusal(const std::vector<IndexTile>& cells, const Source& source, int bits,
                                           const std::string& subject, HighIndex& high) {
  if (bits >= 8) return std::nullopt;
  const Region& region = source.region;
  const std::int64_t across = region.width / 8;
  const int bound = bits == 4 ? 16 : 1 << bits;
  for (std::int64_t y = 0; y < region.height; ++y) {
    for (std::int64_t x = 0; x < region.width; ++x) {
      const IndexTile& cell = cells[static_cast<std::size_t>((y / 8) * across + x / 8)];
      const int index = cell[static_cast<std::size_t>(8 * (y % 8) + x % 8)];
      if (index < bound) continue;
      if (bits == 4) {
        high = {true, region.x + x, region.y + y, index, source.picture.alpha[static_cast<std::size_t>(index)] == 0};
        return std::nullopt;
      }
      FailureDetail detail =
          pixel_detail(region.x + x, region.y + y, rgb_of(source.picture.colours[static_cast<std::size_t>(index)]));
      detail.pixel_index = index;
      detail.tile_bits = bits;
      detail.palette_entries = bound;
      const Failure failure =
          source.picture.drawn_in_colours ? Failure::ColoursBeyondTileDepth : Failure::IndexBeyondTileDepth;
      return FailureReport{failure, subject, 0, detail};
    }
  }
  return std::nullopt;
}

void keep_design_rule(IndexTile& tile) {
  for (std::size_t r = 0; r < 8; ++r) {
    const std::uint32_t bytes = tile_row_bytes(load_tile_row(&tile[8 * r]));
    for (std::size_t k = 0; k < 4; ++k) {
      const auto byte = static_cast<std::uint8_t>(bytes >> (8 * k));
      tile[8 * r + 2 * k] = byte >> 4;
      tile[8 * r + 2 * k + 1] = byte & 15;
    }
  }
}

void order_as_shades(std::vector<IndexTile>& cells, std::vector<ColourEntry>& colours) {
  std::vector<std::uint8_t> order(colours.size());
  std::iota(order.begin(), order.end(), std::uint8_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint8_t a, std::uint8_t b) { return lightness(colours[a]) > lightness(colours[b]); });
  std::array<std::uint8_t, 256> shade_of{};
  for (std::size_t k = 0; k < order.size(); ++k) shade_of[order[k]] = static_cast<std::uint8_t>(k);
  std::vector<ColourEntry> shaded(colours.size());
  for (std::size_t k = 0; k < order.size(); ++k) shaded[k] = colours[order[k]];
  colours = shaded;
  for (IndexTile& cell : cells) {
    for (std::uint8_t& pixel : cell) pixel = shade_of[pixel];
  }
}

std::vector<MapCell> place_index_tiles(const std::vector<IndexTile>& cells, TileChoice choice, bool blank_first,
                                       std::vector<IndexTile>& tiles) {
  std::map<IndexTile, std::uint32_t> numbers;
  for (std::size_t k = 0; k < tiles.size(); ++k) numbers.emplace(tiles[k], static_cast<std::uint32_t>(k));
  const auto add = [&](const IndexTile& tile) {
    numbers.emplace(tile, static_cast<std::uint32_t>(tiles.size()));
    tiles.push_back(tile);
  };
  if (blank_first && tiles.empty()) add(IndexTile{});
  const std::vector<std::pair<bool, bool>> flips = flips_of(choice);
  std::vector<MapCell> map;
  map.reserve(cells.size());
  for (const IndexTile& cell : cells) {
    MapCell placed;
    bool found = false;
    for (const auto& [across, down] : flips) {
      const auto at = numbers.find(across || down ? flipped(cell, across, down) : cell);
      if (at == numbers.end()) continue;
      placed = {at->second, across, down, 0};
      found = true;
      break;
    }
    if (!found) {
      placed.tile = static_cast<std::uint32_t>(tiles.size());
      add(cell);
    }
    map.push_back(placed);
  }
  return map;
}

TileRows rows_of(const IndexTile& tile) {
  TileRows rows{};
  for (std::size_t r = 0; r < 8; ++r) rows[r] = tile_row_bytes(load_tile_row(&tile[8 * r]));
  return rows;
}

IndexTile indices_of(const TileRows& rows) {
  IndexTile tile{};
  for (std::size_t r = 0; r < 8; ++r) {
    for (std::size_t k = 0; k < 4; ++k) {
      const auto byte = static_cast<std::uint8_t>(rows[r] >> (8 * k));
      tile[8 * r + 2 * k] = byte >> 4;
      tile[8 * r + 2 * k + 1] = byte & 15;
    }
  }
  return tile;
}

}  // namespace tileconv
