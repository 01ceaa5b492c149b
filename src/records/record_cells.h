// The parts of a record's way from its cells to its sinks that the
// design's tiles, a machine's and a sheet's share: the refusals of a
// tileset and its numbers, and the cells read whole in their palettes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "records/record_verdict.h"
#include "records/several_palettes.h"

namespace tileconv {

// A machine's cells and palettes: every cell's pixels in its palette, each
// palette's colours, each cell's palette number.
struct MachineCells {
  std::vector<IndexTile> cells;
  std::vector<std::vector<ColourEntry>> palettes;
  std::vector<int> palette_of_cell;
  // The same palettes in the design's 12-bit words, for its listing and
  // FR file.
  std::vector<Palette> design_palettes;
};

// A tileset beyond what its output holds, `subject` the file or the
// source that brings it there.
std::optional<FailureReport> tiles_refusal(const std::string& subject, std::int64_t tiles, std::int64_t most);

// A tile or palette number that the map entry's field cannot hold.
std::optional<FailureReport> numbers_refusal(const JobRecord& record, const BackgroundSettings& background,
                                             std::size_t tiles, std::size_t palettes = 1);

// A record's palettes against its shared tileset's, word for word.
std::optional<FailureReport> palettes_refusal(const JobRecord& record, const SharedTileset& tileset,
                                              const std::vector<Palette>& palettes);

// The shared tileset the record adds its tiles to.
SharedTileset& tileset_of(const RecordContext& context);

// The palettes a record's tiles take, and each tile's palette; palette 0
// is the one that follows the record.
std::optional<FailureReport> take_record_palettes(CheckedSource& view, const RecordContext& context,
                                                  RecordVerdict& verdict, TilePalettes& result);

// A tile or palette number beyond what the map entry and the attribute
// entry hold between them.
std::optional<FailureReport> machine_numbers_refusal(const JobRecord& record, const BackgroundSettings& background,
                                                     std::size_t tiles, std::size_t palettes);

// Every cell's pixels in the palettes its tiles take, or in the one
// palette that follows the record (checked against the tiles' depth).
std::optional<FailureReport> machine_cells_in_palettes(CheckedSource& view, const RecordContext& context,
                                                       RecordVerdict& verdict, MachineCells& found);
std::optional<FailureReport> machine_cells_in_one_palette(const JobRecord& record, CheckedSource& view,
                                                          const RecordContext& context, RecordVerdict& verdict,
                                                          MachineCells& found);

// Each cell's tile placed once in `tiles`, with its palette.
std::vector<MapCell> placed_cells(const MachineCells& found, const BackgroundSettings& background,
                                  std::vector<IndexTile>& tiles);

// A record's palettes against its shared tileset's, in the machine's
// colour words.
std::optional<FailureReport> machine_palettes_refusal(const JobRecord& record, const SharedTileset& tileset,
                                                      const MachineFormat& format,
                                                      const std::vector<std::vector<ColourEntry>>& palettes);

}  // namespace tileconv
