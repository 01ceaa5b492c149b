#include "records/record_tiles.h"

#include <cstdint>

#include "output/colour_format.h"
#include "output/machine_arrays.h"
#include "output/sinks.h"
#include "records/machine_tiles.h"
#include "records/record_cells.h"
#include "records/record_sheet.h"
#include "records/several_palettes.h"
#include "text.h"

namespace tileconv {
namespace {

void count(const ConversionStats& stats, RecordVerdict& verdict) {
  verdict.tiles = stats.tiles;
  verdict.high_indices = stats.high_indices;
  verdict.first_high = stats.first_high;
}

// Room for a region's map cells, so that gathering them moves none.
std::vector<MapCell> cells_of(const Region& region) {
  std::vector<MapCell> cells;
  cells.reserve(static_cast<std::size_t>(region.width / 8) * static_cast<std::size_t>(region.height / 8));
  return cells;
}

// Gathers a background record's cells into its tileset and map as the
// converter hands out the tiles; the arrays are written once the tileset
// is known, since the const style declares its length.
struct CellGatherer final : ConversionSink {
  CellGatherer(TileSet& set, TileChoice choice, std::vector<MapCell>& cells)
      : set(set), choice(choice), cells(cells) {}
  void begin_palette() override {}
  void put_palette_word(int, std::uint16_t) override {}
  void end_palette() override {}
  void begin_tiles() override {}
  void begin_tile() override { words = 0; }
  void put_tile_word(std::uint16_t word) override {
    std::uint32_t& row = rows[static_cast<std::size_t>(words / 2)];
    row = words % 2 == 0 ? word : row | (std::uint32_t{word} << 16);
    ++words;
  }
  void end_tile() override { cells.push_back(place_tile(set, rows, choice)); }
  void put_tile_rows(const std::uint32_t* tile) {
    TileRows taken;
    for (std::size_t r = 0; r < 8; ++r) taken[r] = tile[r];
    cells.push_back(place_tile(set, taken, choice));
  }

  TileSet& set;
  TileChoice choice;
  std::vector<MapCell>& cells;
  TileRows rows{};
  int words = 0;
};

// The region's tiles placed in `set` as the converter hands them out, in
// the palette that follows the record.
std::vector<MapCell> gather_cells(TileSet& set, CheckedSource& view, const RecordContext& context,
                                  RecordVerdict& verdict) {
  std::vector<MapCell> cells = cells_of(view.source.region);
  CellGatherer gatherer(set, context.settings.background.tiles, cells);
  count(convert_source(view.source, context.carried.palette, gatherer), verdict);
  return cells;
}

// Each cell of a record of several palettes placed in `set`, with its
// palette, as its second pass over the bands hands the tiles out.
std::optional<FailureReport> place_cells(TileSet& set, CheckedSource& view, const BackgroundSettings& background,
                                         const TilePalettes& result, std::vector<MapCell>& cells) {
  cells = cells_of(view.source.region);
  return each_tile_in_palette(view, background, result, [&](const TileRows& rows, int palette) {
    cells.push_back(place_tile(set, rows, background.tiles));
    cells.back().palette = static_cast<std::uint32_t>(palette);
  });
}

// A record's own tileset beyond its output, or numbers beyond its field.
std::optional<FailureReport> own_tileset_refusal(const JobRecord& record, const BackgroundSettings& background,
                                                 const TileSet& set, const RecordSinks& sinks,
                                                 std::size_t palettes = 1) {
  if (auto refusal = tiles_refusal(record.source_path, static_cast<std::int64_t>(set.tiles.size()), sinks.most_tiles)) {
    return refusal;
  }
  return numbers_refusal(record, background, set.tiles.size(), palettes);
}

// What turns a record of a shared tileset away once its tiles are in: a
// palette other than the tileset's, a tileset beyond the FR grid, or tile
// numbers beyond the record's field, all counted over the whole tileset.
std::optional<FailureReport> shared_refusal(const JobRecord& record, const SharedTileset& tileset,
                                            const Palette& palette, const BackgroundSettings& background) {
  if (auto refusal = palettes_refusal(record, tileset, {palette})) return refusal;
  if (tileset.fr) {
    const auto tiles = static_cast<std::int64_t>(tileset.set.tiles.size());
    if (auto refusal = tiles_refusal(tileset.name, tiles, kFrTilesetMostTiles)) return refusal;
  }
  return numbers_refusal(record, background, tileset.set.tiles.size());
}

// A record whose tiles there are, and that asks for each once.
bool writes_background(const BackgroundSettings& background, const Source& source) {
  return background.tiles != TileChoice::Every && source.picture.converts && has_tiles(source.region);
}

// The map's entries of a background record, in its order, to its sink;
// the bytes of its stream where it is compressed.
std::int64_t put_record_map(const Sink& sink, const BackgroundSettings& background, const std::vector<MapCell>& cells,
                            const Region& region) {
  if (sink.kind == SinkKind::None) return 0;
  const OrderedMap map = ordered_map(map_entries(background.entry, cells, background.tile_base, background.palette_base),
                                     region.width / 8, background.order);
  return put_map(sink, background.entry, map);
}

// A record of a shared tileset: its new tiles added to the tileset, its
// palette the tileset's, and only its map written.
std::optional<FailureReport> add_to_shared_tileset(const JobRecord& record, CheckedSource& view,
                                                   const RecordContext& context, const RecordSinks& sinks,
                                                   RecordVerdict& verdict) {
  const BackgroundSettings& background = context.settings.background;
  SharedTileset& tileset = tileset_of(context);
  Palette& palette = context.carried.palette;
  if (!writes_background(background, view.source)) {
    // Nothing to add: no map, but the palette still follows the record.
    if (view.source.picture.converts) fill_palette(view.source.picture, palette);
    return std::nullopt;
  }
  if (tileset.set.tiles.empty() && background.blank_first) add_blank_tile(tileset.set);
  const std::vector<MapCell> cells = gather_cells(tileset.set, view, context, verdict);
  verdict.tiles = static_cast<std::int64_t>(tileset.set.tiles.size() - tileset.record_mark);
  if (std::optional<FailureReport> refusal = shared_refusal(record, tileset, palette, background)) return refusal;
  if (tileset.palettes.empty()) tileset.palettes = {palette};
  put_record_map(sinks.map, background, cells, verdict.plan.region);
  return std::nullopt;
}

// A record that writes each tile once into a tileset of its own: its
// palette, its tileset, its map.
std::optional<FailureReport> write_background(const JobRecord& record, CheckedSource& view,
                                              const RecordContext& context, const RecordSinks& sinks,
                                              RecordVerdict& verdict) {
  const BackgroundSettings& background = context.settings.background;
  TileSet set;
  if (background.blank_first) add_blank_tile(set);
  const std::vector<MapCell> cells = gather_cells(set, view, context, verdict);
  verdict.tiles = static_cast<std::int64_t>(set.tiles.size());
  if (auto refusal = own_tileset_refusal(record, background, set, sinks)) return refusal;
  put_tileset(sinks.tiles, set.tiles, {context.carried.palette}, record.mode_letter);
  put_record_map(sinks.map, background, cells, verdict.plan.region);
  return std::nullopt;
}

// The shape of a record's tiles written as they are converted.
StreamedTiles streamed_shape(const JobRecord& record, const CheckedSource& view, std::int64_t tile_words) {
  StreamedTiles shape;
  shape.output_size = view.output_size;
  shape.width = record.width;
  shape.height = record.height;
  shape.mode_letter = record.mode_letter;
  shape.tile_words = tile_words;
  return shape;
}

// Every cell's tile, as the converter hands them out, in the palette that
// follows the record.
void write_every_tile(const JobRecord& record, CheckedSource& view, const RecordContext& context,
                      const RecordSinks& sinks, RecordVerdict& verdict) {
  Palette& palette = context.carried.palette;
  const Region& region = verdict.plan.region;
  StreamedTiles shape = streamed_shape(record, view, std::int64_t{region.width / 8} * (region.height / 8) * 16);
  shape.palette = &palette;
  stream_tiles(sinks.tiles, shape, [&](auto& writer) {
    count(convert_source(view.source, palette, writer), verdict);
    return true;
  });
}

// A record of several palettes of a shared tileset: its tiles added, its
// palettes those the tileset has (it takes any more the record has).
std::optional<FailureReport> add_palettes_to_shared_tileset(const JobRecord& record, CheckedSource& view,
                                                            const TilePalettes& result, const RecordContext& context,
                                                            const RecordSinks& sinks, RecordVerdict& verdict) {
  const BackgroundSettings& background = context.settings.background;
  SharedTileset& tileset = tileset_of(context);
  if (tileset.set.tiles.empty() && background.blank_first) add_blank_tile(tileset.set);
  std::vector<MapCell> cells;
  if (auto lost = place_cells(tileset.set, view, background, result, cells)) return lost;
  verdict.tiles = static_cast<std::int64_t>(tileset.set.tiles.size() - tileset.record_mark);
  if (auto refusal = palettes_refusal(record, tileset, result.palettes)) return refusal;
  if (auto refusal = numbers_refusal(record, background, tileset.set.tiles.size(), result.palettes.size())) {
    return refusal;
  }
  if (result.palettes.size() > tileset.palettes.size()) tileset.palettes = result.palettes;
  tileset.several_palettes = true;
  put_record_map(sinks.map, background, cells, verdict.plan.region);
  return std::nullopt;
}

// Every cell's tile in its own palette, as the second pass hands them
// out, and each cell's palette number.
std::optional<FailureReport> write_every_tile_in_palette(const JobRecord& record, CheckedSource& view,
                                                         const TilePalettes& result, const RecordContext& context,
                                                         const RecordSinks& sinks, RecordVerdict& verdict) {
  StreamedTiles shape = streamed_shape(record, view, verdict.tiles * 16);
  shape.palettes = &result.palettes;
  std::optional<FailureReport> lost;
  stream_tiles(sinks.tiles, shape, [&](auto& writer) {
    lost = each_tile_in_palette(view, context.settings.background, result,
                                [&](const TileRows& rows, int) { send_tile(writer, rows.data()); });
    return !lost;
  });
  if (lost) return lost;
  put_palette_map(sinks.palette_map, result.palette_of_cell, verdict.plan.region.width / 8);
  put_palettes(sinks.palettes, result.palettes);
  return std::nullopt;
}

// A record of several palettes that writes each tile once into a tileset
// of its own.
std::optional<FailureReport> write_background_in_palettes(const JobRecord& record, CheckedSource& view,
                                                          const TilePalettes& result, const RecordContext& context,
                                                          const RecordSinks& sinks, RecordVerdict& verdict) {
  const BackgroundSettings& background = context.settings.background;
  TileSet set;
  if (background.blank_first) add_blank_tile(set);
  std::vector<MapCell> cells;
  if (auto lost = place_cells(set, view, background, result, cells)) return lost;
  verdict.tiles = static_cast<std::int64_t>(set.tiles.size());
  if (auto refusal = own_tileset_refusal(record, background, set, sinks, result.palettes.size())) return refusal;
  put_tileset(sinks.tiles, set.tiles, result.palettes, record.mode_letter);
  put_record_map(sinks.map, background, cells, verdict.plan.region);
  put_palettes(sinks.palettes, result.palettes);
  return std::nullopt;
}

// A record whose tiles take several palettes: the palettes found, then
// its tiles each in its own, and its map, whose entries give each cell's
// palette, or its palette map.
std::optional<FailureReport> write_in_palettes(const JobRecord& record, CheckedSource& view,
                                               const RecordContext& context, const RecordSinks& sinks,
                                               RecordVerdict& verdict) {
  TilePalettes result;
  if (auto refusal = take_record_palettes(view, context, verdict, result)) return refusal;
  if (find_output(verdict.outputs, OutputKind::SharedTiles) != nullptr) {
    return add_palettes_to_shared_tileset(record, view, result, context, sinks, verdict);
  }
  if (context.settings.background.tiles == TileChoice::Every) {
    return write_every_tile_in_palette(record, view, result, context, sinks, verdict);
  }
  return write_background_in_palettes(record, view, result, context, sinks, verdict);
}

// The attribute map of a record whose machine keeps one: each cell's
// palette and flips, and its tile number's bits above the map's field.
std::int64_t put_record_attributes(const Sink& sink, const BackgroundSettings& background, std::vector<MapCell> cells,
                                   const Region& region) {
  const std::optional<MapEntryLayout>& attr = background.format.attr_entry;
  if (sink.kind == SinkKind::None || !attr) return 0;
  const int low_bits = background.entry.tile.width;
  for (MapCell& cell : cells) cell.tile = static_cast<std::uint32_t>((std::uint64_t{background.tile_base} + cell.tile) >> low_bits);
  const OrderedMap map =
      ordered_map(map_entries(*attr, cells, 0, background.palette_base), region.width / 8, background.order);
  return put_attribute_map(sink, *attr, map);
}

// A record of a machine's format that shares a tileset: its new tiles
// added, its palettes the tileset's (it takes any more the record has),
// and only its map and attribute map written.
std::optional<FailureReport> add_to_machine_tileset(const JobRecord& record, const RecordContext& context,
                                                    const RecordSinks& sinks, const MachineCells& found,
                                                    RecordVerdict& verdict) {
  const BackgroundSettings& background = context.settings.background;
  SharedTileset& tileset = tileset_of(context);
  const std::vector<MapCell> cells = placed_cells(found, background, tileset.machine_tiles);
  verdict.tiles = static_cast<std::int64_t>(tileset.machine_tiles.size() - tileset.machine_mark);
  if (auto refusal = machine_palettes_refusal(record, tileset, background.format, found.palettes)) return refusal;
  if (auto refusal = machine_numbers_refusal(record, background, tileset.machine_tiles.size(), found.palettes.size())) {
    return refusal;
  }
  if (found.palettes.size() > tileset.machine_palettes.size()) tileset.machine_palettes = found.palettes;
  verdict.compressed.map = put_record_map(sinks.map, background, cells, verdict.plan.region);
  verdict.compressed.attr_map = put_record_attributes(sinks.attr_map, background, cells, verdict.plan.region);
  return std::nullopt;
}

// A record of a machine's format, or of kind=binary: its cells read whole,
// checked against its tiles' depth, placed once where it asks, and its
// tiles, palettes, map and attribute map handed to their sinks.
std::optional<FailureReport> write_machine_record(const JobRecord& record, CheckedSource& view,
                                                  const RecordContext& context, const RecordSinks& sinks,
                                                  RecordVerdict& verdict) {
  const BackgroundSettings& background = context.settings.background;
  const MachineFormat& format = background.format;
  const Source& source = view.source;
  if (!source.picture.converts || !has_tiles(source.region)) {
    if (source.picture.converts) fill_palette(source.picture, context.carried.palette);
    return std::nullopt;
  }
  MachineCells found;
  std::optional<FailureReport> refusal =
      several_palettes(background) ? machine_cells_in_palettes(view, context, verdict, found)
                                   : machine_cells_in_one_palette(record, view, context, verdict, found);
  if (refusal) return refusal;
  if (find_output(verdict.outputs, OutputKind::SharedTiles) != nullptr) {
    return add_to_machine_tileset(record, context, sinks, found, verdict);
  }
  std::vector<IndexTile> tiles;
  std::vector<MapCell> cells;
  if (background.tiles == TileChoice::Every) {
    tiles = std::move(found.cells);
  } else {
    cells = placed_cells(found, background, tiles);
  }
  verdict.tiles = static_cast<std::int64_t>(tiles.size());
  if (auto refusal = tiles_refusal(record.source_path, verdict.tiles, sinks.most_tiles)) return refusal;
  if (background.tiles != TileChoice::Every || format.attr_entry) {
    const std::size_t numbered = background.tiles == TileChoice::Every ? 0 : tiles.size();
    if (auto refusal = machine_numbers_refusal(record, background, numbered, found.palettes.size())) return refusal;
  }
  put_machine_tileset(sinks.tiles, format, tiles, found.palettes, &verdict.compressed);
  put_machine_palettes(sinks.palettes, format, found.palettes);
  if (background.tiles != TileChoice::Every) {
    verdict.compressed.map = put_record_map(sinks.map, background, cells, verdict.plan.region);
    verdict.compressed.attr_map = put_record_attributes(sinks.attr_map, background, cells, verdict.plan.region);
  } else if (several_palettes(background)) {
    verdict.compressed.palette_map =
        put_palette_map(sinks.palette_map, found.palette_of_cell, verdict.plan.region.width / 8);
  }
  return std::nullopt;
}

// A refusal of a record of several palettes, about its source where what
// refused it named nothing else.
std::optional<FailureReport> of_source(const JobRecord& record, std::optional<FailureReport> refusal) {
  if (refusal && refusal->subject.empty()) refusal->subject = record.source_path;
  return refusal;
}

}  // namespace

std::optional<FailureReport> write_record_tiles(const JobRecord& record, CheckedSource& view,
                                                const RecordContext& context, const RecordSinks& sinks,
                                                RecordVerdict& verdict) {
  const BackgroundSettings& background = context.settings.background;
  // An FR file holds the design's tiles and words whatever the listing's
  // arrays are asked to look like.
  const OutputPlan& plan = verdict.outputs;
  const bool machine = plan.binary || (plan.into_listing && writes_machine_arrays(background.format));
  const bool shared = find_output(verdict.outputs, OutputKind::SharedTiles) != nullptr;
  const bool converts = view.source.picture.converts && has_tiles(view.source.region);
  if (!machine && converts && shared && !plan.into_listing && (several_palettes(background) || background.palette_banks)) {
    // A palette number means one palette in every map of a shared FR
    // tileset only where they all have the same: that is not checked.
    return FailureReport{Failure::SeveralPalettesInFr, background.tileset_name};
  }
  if (lays_out_sheet(background)) {
    if (!converts) {
      if (view.source.picture.converts) fill_palette(view.source.picture, context.carried.palette);
      return std::nullopt;
    }
    return of_source(record, write_sheet_record(record, view, context, sinks, verdict));
  }
  if (machine) return of_source(record, write_machine_record(record, view, context, sinks, verdict));
  if (several_palettes(background) && converts) {
    return of_source(record, write_in_palettes(record, view, context, sinks, verdict));
  }
  if (shared) return add_to_shared_tileset(record, view, context, sinks, verdict);
  if (writes_background(background, view.source)) return write_background(record, view, context, sinks, verdict);
  write_every_tile(record, view, context, sinks, verdict);
  return std::nullopt;
}

void mark_tileset(RecordContext& context, const OutputPlan& plan) {
  const BackgroundSettings& background = context.settings.background;
  if (find_output(plan, OutputKind::SharedTiles) == nullptr) return;
  SharedTileset* tileset = context.carried.tilesets.find(background.tileset_name);
  if (tileset == nullptr) {
    tileset = &context.carried.tilesets.add(background.tileset_name, background.tileset_opened, background.format);
    tileset->last_record = SIZE_MAX;
  }
  tileset->record_mark = tileset->set.tiles.size();
  tileset->palettes_before = tileset->palettes;
  tileset->several_palettes_before = tileset->several_palettes;
  tileset->machine_mark = tileset->machine_tiles.size();
  tileset->machine_palettes_before = tileset->machine_palettes;
}

void roll_back_tileset(const RecordContext& context, const OutputPlan& plan) {
  if (find_output(plan, OutputKind::SharedTiles) == nullptr) return;
  SharedTileset* tileset = context.carried.tilesets.find(context.settings.background.tileset_name);
  if (tileset == nullptr) return;
  truncate_tile_set(tileset->set, tileset->record_mark);
  tileset->palettes = tileset->palettes_before;
  tileset->several_palettes = tileset->several_palettes_before;
  tileset->machine_tiles.resize(tileset->machine_mark);
  tileset->machine_palettes = tileset->machine_palettes_before;
}

}  // namespace tileconv
