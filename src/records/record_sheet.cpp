// A record laid out as a sheet or a screen, top-down: its cells read whole
// in their palettes (packed, or the artist's banks), patterns shared by
// their palettes, the cells put in frame order, each tile placed, the map
// cut into metatiles and padded to the screen, then every output handed
// its data in the design's words or the machine's.
#include "records/record_sheet.h"

#include <algorithm>
#include <string>

#include "convert/sheets.h"
#include "output/machine_arrays.h"
#include "output/sinks.h"
#include "records/machine_tiles.h"
#include "records/record_cells.h"

namespace tileconv {
namespace {

// The design's 12-bit words of a palette of colours: 16 entries, those it
// lacks 0.
Palette design_palette_of(const std::vector<ColourEntry>& colours) {
  Palette palette;
  for (std::size_t i = 0; i < palette.words.size() && i < colours.size(); ++i) {
    palette.words[i] = palette_word_of(colours[i]);
  }
  return palette;
}

std::vector<Palette> design_palettes_of(const std::vector<std::vector<ColourEntry>>& palettes) {
  std::vector<Palette> words;
  words.reserve(palettes.size());
  for (const std::vector<ColourEntry>& colours : palettes) words.push_back(design_palette_of(colours));
  return words;
}

FailureReport region_refusal(const JobRecord& record, const Region& region, Failure failure) {
  FailureDetail detail;
  detail.region_x = region.x;
  detail.region_y = region.y;
  detail.region_width = region.width;
  detail.region_height = region.height;
  return FailureReport{failure, record.source_path, 0, detail};
}

// palette-banks=yes: each cell's bank from its indices, the palettes the
// banks hold, each cell's indices its colours within its bank.
std::optional<FailureReport> cells_in_banks(const JobRecord& record, CheckedSource& view, const RecordContext& context,
                                            RecordVerdict& verdict, MachineCells& found) {
  const PictureFacts& picture = view.source.picture;
  if (context.settings.palette != nullptr) {
    FailureReport refusal{Failure::BanksWithPaletteFile, record.source_path};
    refusal.detail.palette_file = context.settings.palette->file;
    return refusal;
  }
  if (picture.drawn_in_colours) return FailureReport{Failure::BanksNeedIndexedPicture, record.source_path};
  const int bits = context.settings.background.format.tiles.bpp;
  found.cells = read_cells(view.source);
  const BankedCells banks = split_into_banks(found.cells, bits);
  if (banks.mixed_cell) {
    const Region& region = view.source.region;
    const std::int64_t across = region.width / 8;
    const std::int64_t cell = *banks.mixed_cell;
    const IndexTile& tile = found.cells[static_cast<std::size_t>(cell)];
    FailureDetail detail;
    detail.cell_column = cell % across;
    detail.cell_row = cell / across;
    detail.x = region.x + detail.cell_column * 8 + banks.mixed_pixel % 8;
    detail.y = region.y + detail.cell_row * 8 + banks.mixed_pixel / 8;
    detail.word = std::to_string(tile[0] >> bits) + " and " +
                  std::to_string(tile[static_cast<std::size_t>(banks.mixed_pixel)] >> bits);
    return FailureReport{Failure::TileMixesBanks, record.source_path, 0, detail};
  }
  const std::vector<ColourEntry> colours(picture.colours.begin(),
                                         picture.colours.begin() + std::max(picture.colour_count, 0));
  found.palettes = bank_palettes(colours, bits, banks.highest_bank);
  // A bank no cell draws from is written as zero words, whatever the
  // picture's colour table holds there.
  std::vector<bool> used(found.palettes.size(), false);
  for (const int bank : banks.bank_of_cell) used[static_cast<std::size_t>(bank)] = true;
  for (std::size_t bank = 0; bank < used.size(); ++bank) {
    if (!used[bank]) std::fill(found.palettes[bank].begin(), found.palettes[bank].end(), ColourEntry{});
  }
  found.design_palettes = design_palettes_of(found.palettes);
  found.palette_of_cell = banks.bank_of_cell;
  context.carried.palette = found.design_palettes.front();
  verdict.palettes = static_cast<int>(found.palettes.size());
  verdict.tiles = static_cast<std::int64_t>(found.cells.size());
  return std::nullopt;
}

std::size_t distinct_tiles(const std::vector<IndexTile>& cells, const BackgroundSettings& background) {
  std::vector<IndexTile> tiles;
  place_index_tiles(cells, background.tiles, background.blank_first, tiles);
  return tiles.size();
}

// share-tiles=yes: the palettes' entries reordered so that a pattern met
// under two of them is one tile, kept only where that stores fewer tiles:
// a reordering made for one pair of cells may part two others that were
// alike already.
void share_tiles_if_fewer(const BackgroundSettings& background, MachineCells& found) {
  MachineCells shared = found;
  share_patterns(shared.cells, shared.palette_of_cell, shared.palettes, background.format.tiles.bpp);
  if (distinct_tiles(shared.cells, background) >= distinct_tiles(found.cells, background)) return;
  found = std::move(shared);
  found.design_palettes = design_palettes_of(found.palettes);
}

std::optional<FailureReport> read_sheet_cells(const JobRecord& record, CheckedSource& view,
                                              const RecordContext& context, RecordVerdict& verdict,
                                              MachineCells& found) {
  const BackgroundSettings& background = context.settings.background;
  if (background.palette_banks) return cells_in_banks(record, view, context, verdict, found);
  if (!several_palettes(background)) return machine_cells_in_one_palette(record, view, context, verdict, found);
  std::optional<FailureReport> refusal = machine_cells_in_palettes(view, context, verdict, found);
  if (refusal || !background.share_tiles || background.tiles == TileChoice::Every) return refusal;
  share_tiles_if_fewer(background, found);
  context.carried.palette = found.design_palettes.front();
  return std::nullopt;
}

// The shape of the record's map as written: entries across and down.
struct MapShape {
  std::int64_t across = 0;
  std::int64_t down = 0;
};

// frame-size=: the cells in the order the frames lay them out, an empty
// place of a 2d grid an all-zero tile of palette 0; the map's shape that
// of the frames one under the other.
std::optional<FailureReport> put_in_frames(const JobRecord& record, const Region& region,
                                           const BackgroundSettings& background, MachineCells& found,
                                           RecordVerdict& verdict, MapShape& shape) {
  const std::int64_t across = region.width / 8;
  const std::int64_t down = region.height / 8;
  if (!frames_fit(across, down, background.frame)) {
    FailureReport refusal = region_refusal(record, region, Failure::RegionNotWholeBlocks);
    refusal.detail.word = "frame-size=" + std::to_string(background.frame.across * 8) + "x" +
                          std::to_string(background.frame.down * 8);
    return refusal;
  }
  const FrameOrder order = frame_order(across, down, background.frame, background.frame_layout);
  MachineCells framed;
  framed.palettes = std::move(found.palettes);
  framed.design_palettes = std::move(found.design_palettes);
  framed.cells.reserve(order.cell_of_tile.size());
  framed.palette_of_cell.reserve(order.cell_of_tile.size());
  for (const std::int64_t cell : order.cell_of_tile) {
    framed.cells.push_back(cell < 0 ? IndexTile{} : found.cells[static_cast<std::size_t>(cell)]);
    framed.palette_of_cell.push_back(cell < 0 ? 0 : found.palette_of_cell[static_cast<std::size_t>(cell)]);
  }
  found = std::move(framed);
  verdict.frames = order.frames;
  verdict.frame_tiles = order.frame_tiles;
  const std::int64_t grid = background.frame_layout.grid_across;
  shape.across = grid > 0 ? grid : background.frame.across;
  shape.down = static_cast<std::int64_t>(found.cells.size()) / shape.across;
  return std::nullopt;
}

// The record's tiles, each cell's once where it asks, in a tileset of its
// own or the one it shares; the cells' map.
struct PlacedSheet {
  std::vector<IndexTile> tiles;  // its own, in a machine's format
  std::vector<TileRows> rows;    // its own, in the design's
  std::vector<MapCell> cells;
};

bool keeps_machine_tiles(const OutputPlan& plan, const BackgroundSettings& background) {
  return plan.binary || (plan.into_listing && writes_machine_arrays(background.format));
}

std::vector<MapCell> place_in_design_set(const MachineCells& found, const BackgroundSettings& background,
                                         TileSet& set) {
  if (set.tiles.empty() && background.blank_first) add_blank_tile(set);
  std::vector<MapCell> cells;
  cells.reserve(found.cells.size());
  for (std::size_t i = 0; i < found.cells.size(); ++i) {
    cells.push_back(place_tile(set, rows_of(found.cells[i]), background.tiles));
    cells.back().palette = static_cast<std::uint32_t>(found.palette_of_cell[i]);
  }
  return cells;
}

// A record of a shared tileset: its tiles added, its palettes checked
// against the tileset's (which takes any more the record has).
std::optional<FailureReport> place_in_shared_tileset(const JobRecord& record, const RecordContext& context,
                                                     bool machine, const MachineCells& found, PlacedSheet& placed,
                                                     RecordVerdict& verdict) {
  const BackgroundSettings& background = context.settings.background;
  SharedTileset& tileset = tileset_of(context);
  if (machine) {
    placed.cells = placed_cells(found, background, tileset.machine_tiles);
    verdict.tiles = static_cast<std::int64_t>(tileset.machine_tiles.size() - tileset.machine_mark);
    if (auto refusal = machine_palettes_refusal(record, tileset, background.format, found.palettes)) return refusal;
    if (auto refusal = machine_numbers_refusal(record, background, tileset.machine_tiles.size(), found.palettes.size())) {
      return refusal;
    }
    if (found.palettes.size() > tileset.machine_palettes.size()) tileset.machine_palettes = found.palettes;
    return std::nullopt;
  }
  placed.cells = place_in_design_set(found, background, tileset.set);
  verdict.tiles = static_cast<std::int64_t>(tileset.set.tiles.size() - tileset.record_mark);
  if (auto refusal = palettes_refusal(record, tileset, found.design_palettes)) return refusal;
  if (tileset.fr) {
    const auto tiles = static_cast<std::int64_t>(tileset.set.tiles.size());
    if (auto refusal = tiles_refusal(tileset.name, tiles, kFrTilesetMostTiles)) return refusal;
  }
  if (auto refusal = numbers_refusal(record, background, tileset.set.tiles.size(), found.design_palettes.size())) {
    return refusal;
  }
  if (found.design_palettes.size() > tileset.palettes.size()) tileset.palettes = found.design_palettes;
  if (found.design_palettes.size() > 1) tileset.several_palettes = true;
  return std::nullopt;
}

std::optional<FailureReport> place_own_tiles(const JobRecord& record, const BackgroundSettings& background,
                                             bool machine, MachineCells& found, const RecordSinks& sinks,
                                             PlacedSheet& placed, RecordVerdict& verdict) {
  if (background.tiles == TileChoice::Every) {
    placed.tiles = std::move(found.cells);
  } else {
    placed.cells = placed_cells(found, background, placed.tiles);
  }
  verdict.tiles = static_cast<std::int64_t>(placed.tiles.size());
  if (auto refusal = tiles_refusal(record.source_path, verdict.tiles, sinks.most_tiles)) return refusal;
  if (background.tiles != TileChoice::Every || background.format.attr_entry) {
    const std::size_t numbered = background.tiles == TileChoice::Every ? 0 : placed.tiles.size();
    if (auto refusal = machine_numbers_refusal(record, background, numbered, found.palettes.size())) return refusal;
  }
  if (!machine) {
    placed.rows.reserve(placed.tiles.size());
    for (const IndexTile& tile : placed.tiles) placed.rows.push_back(rows_of(tile));
    placed.tiles.clear();
  }
  return std::nullopt;
}

// The map's entries in `layout` at the shape given, padded to map-size=
// where it asks; false where the map is larger than that.
bool sized_entries(const BackgroundSettings& background, std::vector<std::uint32_t>& entries, MapShape& shape,
                   std::uint32_t fill) {
  const MapSize& size = background.map_size;
  if (size.across == 0) return true;
  if (shape.across > size.across || shape.down > size.down) return false;
  entries = padded_map(entries, shape.across, shape.down, size, fill);
  shape = {size.across, size.down};
  return true;
}

FailureReport map_size_refusal(const JobRecord& record, const BackgroundSettings& background, const MapShape& shape) {
  FailureDetail detail;
  detail.word = std::to_string(shape.across) + "x" + std::to_string(shape.down) + " entries, map-size=" +
                std::to_string(background.map_size.across) + "x" + std::to_string(background.map_size.down);
  return FailureReport{Failure::MapBeyondMapSize, record.source_path, 0, detail};
}

// The raw entry that fills a padded map: map-fill=, else the blank
// tile's entry where there is one (no metatile is known blank), else 0.
std::uint32_t fill_entry(const BackgroundSettings& background) {
  if (background.map_fill_given) return background.map_fill;
  if (!background.blank_first || background.metatiles.across > 0) return 0;
  return pack_map_entry(background.entry, background.tile_base, false, false, background.palette_base);
}

// The record's maps as they are written: its metatile table, its map and
// beside it its attribute map.
struct SheetMaps {
  OrderedMap table;
  OrderedMap map;
  OrderedMap attributes;
};

// metatiles=: the cells' blocks, the table of the distinct ones, the
// cells now the map of blocks.
std::optional<FailureReport> cut_into_metatiles(const JobRecord& record, const Region& region,
                                                const BackgroundSettings& background, std::vector<MapCell>& cells,
                                                MapShape& shape, SheetMaps& maps, RecordVerdict& verdict) {
  const MetatileSize& size = background.metatiles;
  if (!metatiles_fit(shape.across, shape.down, size)) {
    FailureReport refusal = region_refusal(record, region, Failure::RegionNotWholeBlocks);
    refusal.detail.word = "metatiles=" + std::to_string(size.across) + "x" + std::to_string(size.down);
    return refusal;
  }
  const MapEntryLayout& meta = background.metatile_entry;
  const bool flips = background.metatiles_flip && (meta.hflip.present() || meta.vflip.present());
  Metatiles found = find_metatiles(cells, shape.across, size, flips);
  verdict.metatiles = static_cast<std::int64_t>(found.table.size()) / (size.across * size.down);
  maps.table.entries = map_entries(background.entry, found.table, background.tile_base, background.palette_base);
  maps.table.lines.assign(static_cast<std::size_t>(verdict.metatiles), size.across * size.down);
  cells = std::move(found.map);
  shape = {shape.across / size.across, shape.down / size.down};
  return std::nullopt;
}

// The map, and beside it the attribute map where the machine keeps one,
// padded to the screen and in their order.
std::optional<FailureReport> order_sheet_maps(const JobRecord& record, const BackgroundSettings& background,
                                              const std::vector<MapCell>& cells, const MapShape& shape,
                                              bool metatiled, SheetMaps& maps, RecordVerdict& verdict) {
  const MapEntryLayout& layout = metatiled ? background.metatile_entry : background.entry;
  const std::uint32_t tile_base = metatiled ? 0 : background.tile_base;
  const std::uint32_t palette_base = metatiled ? 0 : background.palette_base;
  std::vector<std::uint32_t> entries = map_entries(layout, cells, tile_base, palette_base);
  MapShape written = shape;
  if (!sized_entries(background, entries, written, fill_entry(background))) {
    return map_size_refusal(record, background, shape);
  }
  verdict.map_across = written.across;
  verdict.map_down = written.down;
  maps.map = ordered_map(std::move(entries), written.across, background.order);
  const std::optional<MapEntryLayout>& attr = background.format.attr_entry;
  if (!attr || metatiled) return std::nullopt;
  std::vector<MapCell> high = cells;
  const int low_bits = background.entry.tile.width;
  for (MapCell& cell : high) {
    cell.tile = static_cast<std::uint32_t>((std::uint64_t{background.tile_base} + cell.tile) >> low_bits);
  }
  std::vector<std::uint32_t> attributes = map_entries(*attr, high, 0, background.palette_base);
  written = shape;
  sized_entries(background, attributes, written, 0);
  maps.attributes = ordered_map(std::move(attributes), written.across, background.order);
  return std::nullopt;
}

// Every cell's tile in an FR file of the region's shape, as a record of
// every tile writes one, the first palette its own.
void put_region_fr(const JobRecord& record, std::int64_t output_size, const Sink& sink,
                   const std::vector<TileRows>& rows, const std::vector<Palette>& palettes) {
  StreamedTiles shape;
  shape.output_size = output_size;
  shape.width = record.width;
  shape.height = record.height;
  shape.mode_letter = record.mode_letter;
  shape.tile_words = static_cast<std::int64_t>(rows.size()) * 16;
  shape.palettes = &palettes;
  stream_tiles(sink, shape, [&](auto& writer) {
    for (const TileRows& tile : rows) send_tile(writer, tile.data());
    return true;
  });
}

// The tiles and palettes of a record of its own tileset, in the machine's
// words or the design's.
void put_sheet_tiles(const JobRecord& record, std::int64_t view_size, const BackgroundSettings& background,
                     const RecordSinks& sinks, bool machine, const MachineCells& found, const PlacedSheet& placed,
                     RecordVerdict& verdict) {
  if (verdict.frames > 0) put_frame_counts(sinks.tiles, verdict.frames, verdict.frame_tiles);
  if (machine) {
    put_machine_tileset(sinks.tiles, background.format, placed.tiles, found.palettes, &verdict.compressed);
    put_machine_palettes(sinks.palettes, background.format, found.palettes);
    return;
  }
  if (sinks.tiles.kind == SinkKind::FrFile && background.tiles == TileChoice::Every && verdict.frames == 0) {
    put_region_fr(record, view_size, sinks.tiles, placed.rows, found.design_palettes);
  } else {
    put_tileset(sinks.tiles, placed.rows, found.design_palettes, record.mode_letter);
  }
  put_palettes(sinks.palettes, found.design_palettes);
}

// Every output in the plan's order, once nothing is left to refuse it.
void put_sheet(const JobRecord& record, std::int64_t view_size, const BackgroundSettings& background,
               const RecordSinks& sinks, bool machine, bool shared, const MachineCells& found,
               const PlacedSheet& placed, const SheetMaps& maps, const MapShape& shape, RecordVerdict& verdict) {
  if (!shared) put_sheet_tiles(record, view_size, background, sinks, machine, found, placed, verdict);
  CompressedSizes& sizes = verdict.compressed;
  if (background.tiles == TileChoice::Every) {
    if (found.palettes.size() > 1 || background.palette_banks) {
      sizes.palette_map = put_palette_map(sinks.palette_map, found.palette_of_cell, shape.across);
    }
    return;
  }
  if (background.metatiles.across > 0) sizes.metatiles = put_map(sinks.metatiles, background.entry, maps.table);
  const MapEntryLayout& layout = background.metatiles.across > 0 ? background.metatile_entry : background.entry;
  sizes.map = put_map(sinks.map, layout, maps.map);
  if (background.format.attr_entry) {
    sizes.attr_map = put_attribute_map(sinks.attr_map, *background.format.attr_entry, maps.attributes);
  }
}

}  // namespace

std::optional<FailureReport> write_sheet_record(const JobRecord& record, CheckedSource& view,
                                                const RecordContext& context, const RecordSinks& sinks,
                                                RecordVerdict& verdict) {
  const BackgroundSettings& background = context.settings.background;
  const Region& region = view.source.region;
  MachineCells found;
  if (auto refusal = read_sheet_cells(record, view, context, verdict, found)) return refusal;
  MapShape shape{region.width / 8, region.height / 8};
  if (background.frame.across > 0) {
    if (auto refusal = put_in_frames(record, region, background, found, verdict, shape)) return refusal;
  }
  const bool machine = keeps_machine_tiles(verdict.outputs, background);
  const bool shared = find_output(verdict.outputs, OutputKind::SharedTiles) != nullptr;
  PlacedSheet placed;
  std::optional<FailureReport> refusal =
      shared ? place_in_shared_tileset(record, context, machine, found, placed, verdict)
             : place_own_tiles(record, background, machine, found, sinks, placed, verdict);
  if (refusal) return refusal;
  SheetMaps maps;
  if (background.tiles != TileChoice::Every) {
    const bool metatiled = background.metatiles.across > 0;
    MapShape map_shape = shape;
    if (metatiled) {
      refusal = cut_into_metatiles(record, region, background, placed.cells, map_shape, maps, verdict);
      if (refusal) return refusal;
    }
    refusal = order_sheet_maps(record, background, placed.cells, map_shape, metatiled, maps, verdict);
    if (refusal) return refusal;
  }
  put_sheet(record, view.output_size, background, sinks, machine, shared, found, placed, maps, shape, verdict);
  return std::nullopt;
}

}  // namespace tileconv
