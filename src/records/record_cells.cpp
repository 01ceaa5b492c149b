// The parts of a record's way from its cells to its sinks that the
// design's tiles, a machine's and a sheet's share: the refusals of a
// tileset and its numbers, and the cells read whole in their palettes.
#include "records/record_cells.h"

#include <algorithm>

#include "output/colour_format.h"
#include "records/machine_tiles.h"
#include "records/several_palettes.h"
#include "text.h"

namespace tileconv {

// A tileset beyond what its output holds, `subject` the file or the
// source that brings it there.
std::optional<FailureReport> tiles_refusal(const std::string& subject, std::int64_t tiles, std::int64_t most) {
  if (tiles <= most) return std::nullopt;
  FailureDetail detail;
  detail.tiles = tiles;
  detail.most_tiles = most;
  return FailureReport{Failure::TilesBeyondFrGrid, subject, 0, detail};
}

// A tile or palette number that the map entry's field cannot hold.
std::optional<FailureReport> numbers_refusal(const JobRecord& record, const BackgroundSettings& background,
                                             std::size_t tiles, std::size_t palettes) {
  const std::uint64_t highest_tile = std::uint64_t{background.tile_base} + tiles - 1;
  FailureDetail detail;
  if (highest_tile > background.entry.tile.limit()) {
    detail.tile_number = static_cast<std::int64_t>(highest_tile);
    detail.field_limit = static_cast<std::int64_t>(background.entry.tile.limit());
    return FailureReport{Failure::TileNumberBeyondField, record.source_path, 0, detail};
  }
  const std::uint64_t highest_palette = std::uint64_t{background.palette_base} + palettes - 1;
  if (highest_palette > background.entry.palette.limit()) {
    detail.palette_number = static_cast<std::int64_t>(highest_palette);
    detail.field_limit = static_cast<std::int64_t>(background.entry.palette.limit());
    return FailureReport{Failure::PaletteNumberBeyondField, record.source_path, 0, detail};
  }
  return std::nullopt;
}

// A record's palettes against its shared tileset's, word for word, so that
// a palette number means one palette in every map: as many as either has
// (the tileset takes any more the record has). The entry that differs is
// counted through the palettes, 16 each.
std::optional<FailureReport> palettes_refusal(const JobRecord& record, const SharedTileset& tileset,
                                              const std::vector<Palette>& palettes) {
  const std::vector<Palette>& kept = tileset.palettes;
  const std::size_t entries = 16 * std::min(kept.size(), palettes.size());
  const auto word_at = [](const std::vector<Palette>& list, std::size_t entry) -> std::optional<std::uint16_t> {
    if (entry / 16 >= list.size()) return std::nullopt;
    return list[entry / 16].words[entry % 16];
  };
  for (std::size_t entry = 0; entry < entries; ++entry) {
    const std::optional<std::uint16_t> given = word_at(palettes, entry);
    const std::optional<std::uint16_t> held = word_at(kept, entry);
    if (given == held) continue;
    FailureDetail detail;
    detail.palette_entry = static_cast<std::int64_t>(entry);
    detail.entry_words = (given ? palette_word_text(*given) : "none") + ", not " + (held ? palette_word_text(*held) : "none");
    detail.tileset = tileset.name;
    return FailureReport{Failure::PaletteDiffersFromTileset, record.source_path, 0, detail};
  }
  return std::nullopt;
}

SharedTileset& tileset_of(const RecordContext& context) {
  return *context.carried.tilesets.find(context.settings.background.tileset_name);
}

// The palettes a record's tiles take, and each tile's palette; palette 0
// is the one that follows the record.
std::optional<FailureReport> take_record_palettes(CheckedSource& view, const RecordContext& context,
                                                  RecordVerdict& verdict, TilePalettes& result) {
  std::optional<FailureReport> refusal =
      take_palettes(view, context.settings.background, context.settings.palette, result);
  if (refusal) return refusal;
  context.carried.palette = result.palettes.front();
  verdict.palettes = static_cast<int>(result.palettes.size());
  verdict.tiles = static_cast<std::int64_t>(result.palette_of_cell.size());
  return std::nullopt;
}

// A tile or palette number beyond what the map entry and the attribute
// entry hold between them: a tile number's low bits in the map's field,
// its next bits in the attribute's, the palette in whichever has a field.
std::optional<FailureReport> machine_numbers_refusal(const JobRecord& record, const BackgroundSettings& background,
                                                     std::size_t tiles, std::size_t palettes) {
  const MapEntryLayout& map = background.entry;
  const std::optional<MapEntryLayout>& attr = background.format.attr_entry;
  const int tile_bits = map.tile.width + (attr ? attr->tile.width : 0);
  const std::uint64_t tile_limit = tile_bits >= 64 ? UINT64_MAX : (std::uint64_t{1} << tile_bits) - 1;
  const EntryField& palette = map.palette.present() || !attr ? map.palette : attr->palette;
  const std::uint64_t highest_tile = std::uint64_t{background.tile_base} + tiles - 1;
  FailureDetail detail;
  if (tiles > 0 && highest_tile > tile_limit) {
    detail.tile_number = static_cast<std::int64_t>(highest_tile);
    detail.field_limit = static_cast<std::int64_t>(tile_limit);
    return FailureReport{Failure::TileNumberBeyondField, record.source_path, 0, detail};
  }
  const std::uint64_t highest_palette = std::uint64_t{background.palette_base} + palettes - 1;
  if (palettes > 0 && highest_palette > palette.limit()) {
    detail.palette_number = static_cast<std::int64_t>(highest_palette);
    detail.field_limit = static_cast<std::int64_t>(palette.limit());
    return FailureReport{Failure::PaletteNumberBeyondField, record.source_path, 0, detail};
  }
  return std::nullopt;
}


std::optional<FailureReport> machine_cells_in_palettes(CheckedSource& view, const RecordContext& context,
                                                       RecordVerdict& verdict, MachineCells& found) {
  TilePalettes result;
  if (auto refusal = take_record_palettes(view, context, verdict, result)) return refusal;
  found.cells.reserve(result.palette_of_cell.size());
  auto lost = each_tile_in_palette(view, context.settings.background, result,
                                   [&](const TileRows& rows, int) { found.cells.push_back(indices_of(rows)); });
  if (lost) return lost;
  found.palettes = result.colours;
  found.design_palettes = result.palettes;
  found.palette_of_cell = result.palette_of_cell;
  return std::nullopt;
}

std::optional<FailureReport> machine_cells_in_one_palette(const JobRecord& record, CheckedSource& view,
                                                          const RecordContext& context, RecordVerdict& verdict,
                                                          MachineCells& found) {
  const MachineFormat& format = context.settings.background.format;
  const PictureFacts& picture = view.source.picture;
  fill_palette(picture, context.carried.palette);
  found.cells = read_cells(view.source);
  HighIndex high;
  if (auto refusal = depth_refusal(found.cells, view.source, format.tiles.bpp, record.source_path, high)) {
    return refusal;
  }
  if (high.found) {
    verdict.high_indices = true;
    verdict.first_high = high;
    for (IndexTile& cell : found.cells) keep_design_rule(cell);
  }
  const auto count = std::min(picture.colour_count, tile_colours(format.tiles));
  std::vector<ColourEntry> colours(picture.colours.begin(), picture.colours.begin() + std::max(count, 0));
  if (!format.writes_colours && picture.drawn_in_colours) order_as_shades(found.cells, colours);
  found.palettes = {colours};
  found.design_palettes = {context.carried.palette};
  found.palette_of_cell.assign(found.cells.size(), 0);
  return std::nullopt;
}

// Each cell's tile placed once in `tiles`, with its palette.
std::vector<MapCell> placed_cells(const MachineCells& found, const BackgroundSettings& background,
                                  std::vector<IndexTile>& tiles) {
  std::vector<MapCell> cells = place_index_tiles(found.cells, background.tiles, background.blank_first, tiles);
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i].palette = static_cast<std::uint32_t>(found.palette_of_cell[i]);
  return cells;
}

// A record's palettes against its shared tileset's, word for word in the
// machine's colour words, as palettes_refusal compares the design's.
std::optional<FailureReport> machine_palettes_refusal(const JobRecord& record, const SharedTileset& tileset,
                                                      const MachineFormat& format,
                                                      const std::vector<std::vector<ColourEntry>>& palettes) {
  const auto entries = static_cast<std::size_t>(tile_colours(format.tiles));
  const auto word_at = [&](const std::vector<std::vector<ColourEntry>>& list, std::size_t entry) {
    const std::vector<ColourEntry>& palette = list[entry / entries];
    return entry % entries < palette.size() ? colour_word(format.colours, palette[entry % entries]) : 0u;
  };
  const std::size_t shared = entries * std::min(tileset.machine_palettes.size(), palettes.size());
  for (std::size_t entry = 0; entry < shared; ++entry) {
    const std::uint32_t given = word_at(palettes, entry);
    const std::uint32_t held = word_at(tileset.machine_palettes, entry);
    if (given == held) continue;
    const int digits = colour_word_digits(format.colours);
    FailureDetail detail;
    detail.palette_entry = static_cast<std::int64_t>(entry);
    detail.entry_words = "0x";
    detail.entry_words += hex_digits(given, digits);
    detail.entry_words += ", not 0x";
    detail.entry_words += hex_digits(held, digits);
    detail.tileset = tileset.name;
    return FailureReport{Failure::PaletteDiffersFromTileset, record.source_path, 0, detail};
  }
  return std::nullopt;
}

}  // namespace tileconv
