// What a record writes, worked out once from its target and settings: each
// output with its kind and its name. The record's way writes through it;
// --list-outputs, the depfile, the checks that outputs are never inputs
// and never share a file, --strict's removal, rollback and tileview's
// drawing read it. Nothing else decides which outputs a record has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/output_modes.h"
#include "output/sinks.h"
#include "records/background_settings.h"
#include "records/job_list.h"

namespace tileconv {

// In the order a record writes them.
enum class OutputKind {
  TileArrays,       // the listing's pal_TARGET and TARGET
  FrFile,           // the target: its tiles, or its tileset's grid
  TilesFile,        // a binary record's target: its tiles as the machine reads them
  MetatilesArray,   // the listing's metatile table: metatiles_TARGET, or meta=NAME
  MapArray,         // the listing's map_TARGET, or map=NAME
  MetatilesFile,    // an FR or binary record's metatile table: TARGET.meta, or meta=FILE
  MapFile,          // an FR or binary record's map: TARGET.map, or map=FILE
  AttrMapArray,     // the listing's attr_TARGET, or attr-map=NAME
  AttrMapFile,      // a binary record's attribute map: TARGET.attr, or attr-map=FILE
  PaletteMapArray,  // the listing's pal_map_TARGET
  PaletteMapFile,   // an FR or binary record's palette map, where its map would be
  PalettesFile,     // an FR or binary record's palettes: TARGET.pal, or palettes-out=FILE
  SharedTiles,      // its tiles go to the shared tileset, written after its last record
};

struct PlannedOutput {
  OutputKind kind = OutputKind::TileArrays;
  std::string shown;   // as the messages name it: a file as the list writes it, or an array's name
  std::string opened;  // a file as the run opens it; empty for the rest
};

// The most files a record writes of its own: a binary record's tiles,
// metatile table, map, attribute map and palettes.
constexpr std::size_t kMostRecordFiles = 5;

struct OutputPlan {
  bool into_listing = false;  // its outputs are arrays of the listing
  bool binary = false;        // kind=binary: raw files in the machine's format
  int c_align = 0;            // c-align= of a listing record: its arrays' alignment
  std::vector<PlannedOutput> outputs;
};

// The kind of output a record makes: kind= where it gives one, else its
// target's name (an FR file where it contains .fr, else the listing).
OutputChoice record_kind(std::string_view opened_target, const BackgroundSettings& background);

OutputPlan plan_outputs(const std::string& target, std::string_view opened_target,
                        const BackgroundSettings& background);
inline OutputPlan plan_outputs(const JobRecord& record, const BackgroundSettings& background) {
  return plan_outputs(record.target, opened_target(record), background);
}

// A kind that is a file of the record's own; and the sink that writes it.
bool is_record_file(OutputKind kind);
SinkKind sink_kind_of(OutputKind kind);

// The tiles an output of `kind` holds: an FR file's grid of
// kFrTilesetAcross tiles by a byte of rows, the listing any number.
std::int64_t most_tiles_of(OutputKind kind);

// The largest output the record may make: an FR target's header holds
// 32-bit sizes (a record of a shared tileset's too), a listing has no
// limit.
std::int64_t max_output_size(const OutputPlan& plan);

// The plan's output of `kind`, or null where it has none.
const PlannedOutput* find_output(const OutputPlan& plan, OutputKind kind);

// The files the record writes of its own, in the order they are put in
// place, as the run opens them.
std::vector<std::string> record_file_paths(const OutputPlan& plan);

// The files it writes beside its FR target (its map, its palettes), and a
// binary record's target too, which only its plan tells from a listing
// record's, as the run opens them: none of them is ever the header or the
// depfile.
std::vector<std::string> companion_paths(const OutputPlan& plan);

// It writes into the listing: its arrays, or its shared tileset's.
bool uses_listing(const OutputPlan& plan);

// Only a record whose target names an FR file writes files of its own,
// whatever its settings, unless kind= may give its kind (binary, or fr on
// another name): a list of many records plans only those. `kinds_by_key`:
// the run or the list may give kind= (kinds_by_key_possible), and every
// record must be planned.
inline bool may_write_files(std::string_view opened_target, bool kinds_by_key = false) {
  return kinds_by_key || is_fr_target(opened_target);
}

// A record's kind may come from kind= rather than its target's name: the
// command line gives one, or the list's records have options of their own.
bool kinds_by_key_possible(const BackgroundSettings& run, const JobList& list);

// The names a background record's map takes by default: the listing's
// map_TARGET, or an FR record's file, the target's name with .map added,
// as the messages name it and as the run opens it; and the palette map of
// a listing record of several palettes and no map.
std::string map_array_name(const std::string& target, const BackgroundSettings& background);
std::string fr_map_shown(const std::string& target, const BackgroundSettings& background);
std::string fr_map_opened(std::string_view opened_target, const BackgroundSettings& background);
std::string palette_map_name(const std::string& target);

// The palettes file of an FR or binary record, palettes-out= or the
// target's name with .pal added, as the messages name it and as the run
// opens it; and the attribute map, attr-map= or the listing's attr_TARGET
// or a binary record's file TARGET.attr.
std::string palettes_file_shown(const std::string& target, const BackgroundSettings& background);
std::string palettes_file_opened(std::string_view opened_target, const BackgroundSettings& background);
std::string attr_map_array_name(const std::string& target, const BackgroundSettings& background);
std::string attr_map_shown(const std::string& target, const BackgroundSettings& background);
std::string attr_map_opened(std::string_view opened_target, const BackgroundSettings& background);

// The metatile table of a record of metatiles=: meta= or the listing's
// metatiles_TARGET, or an FR or binary record's file TARGET.meta, as the
// messages name it and as the run opens it.
std::string metatiles_array_name(const std::string& target, const BackgroundSettings& background);
std::string metatiles_shown(const std::string& target, const BackgroundSettings& background);
std::string metatiles_opened(std::string_view opened_target, const BackgroundSettings& background);
inline constexpr std::string_view kMetatilesSuffix = ".meta";

// The suffix of a binary record's attribute map beside its target.
inline constexpr std::string_view kAttrMapSuffix = ".attr";

}  // namespace tileconv
