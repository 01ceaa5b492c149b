#include "view/sheets_drawn.h"

#include <cstddef>

#include "convert/sheets.h"
#include "view/failure_text.h"

namespace tileconv::view {
namespace {

bool metatiled(const BackgroundSettings& background) { return background.metatiles.across > 0; }

// The metatile table as the cells it holds, each entry in the record's
// map entry (its tile-base and palette-base kept: they are taken off as
// any map's are).
std::vector<MapCell> metatile_table(const std::vector<std::uint32_t>& entries, const MapEntryLayout& layout) {
  std::vector<MapCell> table;
  table.reserve(entries.size());
  for (const std::uint32_t entry : entries) {
    // A field of a 32-bit entry fits 32 bits.
    const UnpackedEntry cell = unpack_map_entry(layout, entry);
    table.push_back({static_cast<std::uint32_t>(cell.tile), cell.hflip, cell.vflip,
                     static_cast<std::uint32_t>(cell.palette)});
  }
  return table;
}

// The cells that a map of metatiles (`rows`, `across` a row) draws: each
// metatile's cells in its place, flipped as its entry says.
bool cells_of_metatile_map(const std::vector<UnpackedEntry>& rows, std::int64_t across, const WrittenMap& map,
                           const BackgroundSettings& background, std::vector<UnpackedEntry>& cells,
                           std::string& error) {
  const MetatileSize& size = background.metatiles;
  const auto block = static_cast<std::size_t>(size.across * size.down);
  FailureDetail detail;
  if (map.metatiles.size() % block != 0) {
    detail.entries = static_cast<std::int64_t>(map.metatiles.size());
    detail.needed = static_cast<std::int64_t>(block);
    error = failure_text(Failure::ViewMetatilesNotWhole, "the metatile table", detail);
    return false;
  }
  Metatiles metatiles{metatile_table(map.metatiles, background.entry), {}};
  const std::size_t stored = map.metatiles.size() / block;
  metatiles.map.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].tile >= stored) {
      detail.map_entry = static_cast<std::int64_t>(i);
      detail.tile_number = static_cast<std::int64_t>(rows[i].tile);
      detail.tiles = static_cast<std::int64_t>(stored);
      error = failure_text(Failure::ViewMapEntryMetatileMissing, "", detail);
      return false;
    }
    metatiles.map.push_back({static_cast<std::uint32_t>(rows[i].tile), rows[i].hflip, rows[i].vflip, 0});
  }
  cells.clear();
  for (const MapCell& cell : cells_of_metatiles(metatiles, across, size)) {
    cells.push_back({cell.tile, cell.hflip, cell.vflip, cell.palette});
  }
  return true;
}

// The map's rows (`across` entries a row) drawn through the tileset: its
// metatiles as their cells, its frames back in the region.
bool draw_rows(const TileData& tileset, const std::vector<UnpackedEntry>& rows, std::int64_t across,
               const WrittenMap& map, const BackgroundSettings& background, CellsShape region, TileData& drawn,
               std::string& error) {
  std::vector<UnpackedEntry> metatile_cells;
  const std::vector<UnpackedEntry>* cells = &rows;
  std::int64_t cells_across = across;
  if (metatiled(background)) {
    if (!cells_of_metatile_map(rows, across, map, background, metatile_cells, error)) return false;
    cells = &metatile_cells;
    cells_across = across * background.metatiles.across;
  }
  const std::uint32_t tile_base = background.tile_base;
  const std::uint32_t palette_base = background.palette_base;
  if (background.frame.across == 0) {
    return draw_map_cells(tileset, *cells, cells_across, MapOrder{}, tile_base, drawn, error, palette_base);
  }
  TileData framed;
  if (!draw_map_cells(tileset, *cells, cells_across, MapOrder{}, tile_base, framed, error, palette_base)) return false;
  return frames_in_region(framed, background, region, drawn, error);
}

// The region's part of a map padded to the screen, in the map's entries:
// its cells, or the metatiles they make.
CellsShape region_part(const BackgroundSettings& background, CellsShape region) {
  if (!metatiled(background)) return region;
  return {region.across / background.metatiles.across, region.down / background.metatiles.down};
}

// The top left `part` of a map's rows, `across` entries a row.
std::vector<UnpackedEntry> top_left(const std::vector<UnpackedEntry>& rows, std::int64_t across, CellsShape part) {
  std::vector<UnpackedEntry> kept;
  for (std::int64_t row = 0; row < part.down; ++row) {
    for (std::int64_t column = 0; column < part.across && column < across; ++column) {
      const auto at = static_cast<std::size_t>(row * across + column);
      if (at < rows.size()) kept.push_back(rows[at]);
    }
  }
  return kept;
}

}  // namespace

CellsShape map_shape(const WrittenMap& map, CellsShape region) { return map.shape.across > 0 ? map.shape : region; }

bool frames_in_region(const TileData& framed, const BackgroundSettings& background, CellsShape region,
                      TileData& drawn, std::string& error) {
  if (!frames_fit(region.across, region.down, background.frame) ||
      !frame_fits_grid(background.frame, background.frame_layout)) {
    drawn = framed;
    return true;
  }
  const FrameOrder order = frame_order(region.across, region.down, background.frame, background.frame_layout);
  std::vector<UnpackedEntry> cells(static_cast<std::size_t>(region.across * region.down));
  for (std::size_t tile = 0; tile < order.cell_of_tile.size(); ++tile) {
    const std::int64_t cell = order.cell_of_tile[tile];
    if (cell < 0 || static_cast<std::size_t>(cell) >= cells.size()) continue;  // an empty place of the grid
    UnpackedEntry& placed = cells[static_cast<std::size_t>(cell)];
    placed.tile = tile;
    if (tile < framed.palette_of_tile.size()) placed.palette = framed.palette_of_tile[tile];
  }
  return draw_map_cells(framed, cells, region.across, MapOrder{}, 0, drawn, error);
}

bool draw_record_map(const TileData& tileset, const std::vector<UnpackedEntry>& cells, const WrittenMap& map,
                     const BackgroundSettings& background, CellsShape region, DrawnMap& drawn, std::string& error) {
  const CellsShape shape = map_shape(map, region);
  const std::vector<UnpackedEntry> rows = cells_in_rows(cells, shape.across, background.order);
  const std::int64_t cells_across = metatiled(background) ? background.metatiles.across : 1;
  drawn.across = background.frame.across > 0 ? region.across : shape.across * cells_across;
  drawn.cropped = false;
  if (draw_rows(tileset, rows, shape.across, map, background, region, drawn.tiles, error)) return true;
  if (background.map_size.across == 0) return false;
  // The whole's reason stands where the region's part fails too: its
  // entries are numbered as the whole map's.
  const CellsShape part = region_part(background, region);
  std::string part_error;
  if (!draw_rows(tileset, top_left(rows, shape.across, part), part.across, map, background, region, drawn.tiles,
                 part_error)) {
    return false;
  }
  drawn.across = part.across * cells_across;
  drawn.cropped = true;
  error.clear();
  return true;
}

}  // namespace tileconv::view
