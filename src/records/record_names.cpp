#include "records/record_names.h"

#include <algorithm>

#include "output/machine_arrays.h"

namespace tileconv {
namespace {

// Why `name` cannot name a pair of arrays, NAME and pal_NAME.
std::optional<FailureReport> name_refusal(const std::string& name, const ArrayNames& names) {
  FailureDetail detail;
  const std::optional<NameProblem> problem = names.check(name, detail.name);
  if (!problem) return std::nullopt;
  detail.name_problem = *problem;
  return FailureReport{Failure::ArrayNameUnusable, name, 0, detail};
}

// Why a background record's map array cannot be named so: as any array
// name, and never one of its own record's arrays.
std::optional<FailureReport> map_name_refusal(const JobRecord& record, const OutputPlan& plan,
                                              const std::string& map, const ArrayNames& names) {
  FailureDetail detail;
  std::optional<NameProblem> problem = names.check_name(map, detail.name);
  const bool own_arrays = find_output(plan, OutputKind::TileArrays) != nullptr;
  if (!problem && own_arrays && (map == record.target || map == "pal_" + record.target)) {
    problem = NameProblem::Taken;
    detail.name = map;
  }
  if (!problem) return std::nullopt;
  detail.name_problem = *problem;
  return FailureReport{Failure::ArrayNameUnusable, map, 0, detail};
}

// The names a listing tileset gives C, NAME and pal_NAME, checked until
// its first accepted record takes them.
std::optional<FailureReport> tileset_name_refusal(const BackgroundSettings& background, const CarriedState& carried) {
  const SharedTileset* tileset = carried.tilesets.find(background.tileset_name);
  if (tileset == nullptr || has_own_file(*tileset) || tileset->names_taken) return std::nullopt;
  return name_refusal(tileset->name, carried.array_names);
}

// The names a listing record's own arrays give C, in the order it writes
// them.
std::optional<FailureReport> arrays_refusal(const JobRecord& record, const OutputPlan& plan,
                                            const ArrayNames& names) {
  for (const PlannedOutput& output : plan.outputs) {
    std::optional<FailureReport> refusal;
    if (output.kind == OutputKind::TileArrays || output.kind == OutputKind::PaletteMapArray) {
      refusal = name_refusal(output.shown, names);
    } else if (output.kind == OutputKind::MapArray || output.kind == OutputKind::AttrMapArray ||
               output.kind == OutputKind::MetatilesArray) {
      refusal = map_name_refusal(record, plan, output.shown, names);
    }
    if (refusal) return refusal;
  }
  return std::nullopt;
}

// A listing record's map as written: the region's cells, or the map of a
// sheet or a screen; its metatile table before it.
void declare_map(HeaderRecord& declared, const RecordSettings& settings, const RecordVerdict& verdict,
                 const std::string& map_name) {
  const BackgroundSettings& background = settings.background;
  const bool metatiled = background.metatiles.across > 0;
  declared.map_type = c_type_of_entry(metatiled ? background.metatile_entry : background.entry);
  declared.map_name = map_name;
  declared.map_width = verdict.map_across > 0 ? verdict.map_across : verdict.plan.region.width / 8;
  declared.map_height = verdict.map_down > 0 ? verdict.map_down : verdict.plan.region.height / 8;
  const PlannedOutput* table = find_output(verdict.outputs, OutputKind::MetatilesArray);
  if (table == nullptr) return;
  declared.metatiles_name = table->shown;
  declared.metatiles_type = c_type_of_entry(background.entry);
  declared.metatiles = verdict.metatiles;
  declared.metatile_entries = background.metatiles.across * background.metatiles.down;
}

// The record's arrays written compressed, with their streams' bytes.
void declare_compressed(HeaderRecord& declared, const MachineFormat& format, const CompressedSizes& sizes) {
  declared.compressed_tiles = sizes.tiles;
  declared.compressed_palettes = sizes.palettes;
  declared.compressed_map = sizes.map;
  declared.compressed_attr_map = sizes.attr_map;
  declared.compressed_palette_map = sizes.palette_map;
  declared.compressed_metatiles = sizes.metatiles;
  declared.compressed_unit = format.c_unit_given ? format.c_unit : 8;
}

// A listing record's attribute map beside its map, in the header.
void declare_attr_map(HeaderRecord& declared, const RecordSettings& settings, const OutputPlan& plan) {
  const PlannedOutput* attr_map = find_output(plan, OutputKind::AttrMapArray);
  if (attr_map == nullptr || !settings.background.format.attr_entry) return;
  declared.attr_map_type = c_type_of_entry(*settings.background.format.attr_entry);
  declared.attr_map_name = attr_map->shown;
}

// The header's lines of a shared tileset's record: its maps alone.
HeaderRecord map_only_record(const JobRecord& record, const RecordSettings& settings, const RecordVerdict& verdict,
                             const std::string& map_name) {
  HeaderRecord declared;
  declared.name = record.target;
  declared.style = settings.listing_style;
  declared.map_only = true;
  declare_map(declared, settings, verdict, map_name);
  declare_compressed(declared, settings.background.format, verdict.compressed);
  declare_attr_map(declared, settings, verdict.outputs);
  return declared;
}

bool accepted_into_listing(const RecordVerdict& verdict) {
  return verdict.end == RecordEnd::Accepted || (verdict.end == RecordEnd::CannotWrite && verdict.outputs.into_listing);
}

}  // namespace

bool names_must_be_c(const RecordSettings& settings) {
  return settings.listing_style == ListingStyle::Const || settings.header;
}

std::optional<FailureReport> names_refusal(const JobRecord& record, const OutputPlan& plan,
                                           const RecordContext& context) {
  std::optional<FailureReport> refusal = tileset_name_refusal(context.settings.background, context.carried);
  if (!refusal && plan.into_listing) refusal = arrays_refusal(record, plan, context.carried.array_names);
  return refusal;
}

void note_listing_record(const JobRecord& record, const RecordContext& context, const RecordOutputs& outputs,
                         const RecordVerdict& verdict) {
  const OutputPlan& plan = verdict.outputs;
  if (!plan.into_listing || !accepted_into_listing(verdict) || !verdict.written || !outputs.has_listing) return;
  const RecordSettings& settings = context.settings;
  if ((outputs.creates && outputs.listing->failed) || !(names_must_be_c(settings) || settings.strict)) return;
  const bool tiles = verdict.converted && has_tiles(verdict.plan.region);
  ArrayNames& names = context.carried.array_names;
  const PlannedOutput* map = find_output(plan, OutputKind::MapArray);
  const PlannedOutput* palette_map = find_output(plan, OutputKind::PaletteMapArray);
  if (find_output(plan, OutputKind::SharedTiles) != nullptr) {
    if (tiles) names.take_name(map->shown);
    const PlannedOutput* table = find_output(plan, OutputKind::MetatilesArray);
    if (table != nullptr && tiles) names.take_name(table->shown);
    if (const PlannedOutput* attr_map = find_output(plan, OutputKind::AttrMapArray); attr_map != nullptr && tiles) {
      names.take_name(attr_map->shown);
    }
    if (settings.header && tiles) {
      context.carried.header_records.push_back(map_only_record(record, settings, verdict, map->shown));
    }
    return;
  }
  names.take(record.target);
  if (map != nullptr && tiles) names.take_name(map->shown);
  const PlannedOutput* table = find_output(plan, OutputKind::MetatilesArray);
  if (table != nullptr && tiles) names.take_name(table->shown);
  const PlannedOutput* attr_map = find_output(plan, OutputKind::AttrMapArray);
  if (attr_map != nullptr && tiles) names.take_name(attr_map->shown);
  if (palette_map != nullptr && tiles && verdict.palettes > 0) names.take_name(palette_map->shown);
  if (!settings.header) return;
  HeaderRecord declared;
  declared.name = record.target;
  declared.tiles = tiles ? verdict.tiles : 0;
  declared.style = settings.listing_style;
  declared.palettes = tiles ? verdict.palettes : 0;
  if (tiles && verdict.palettes > 0 && palette_map != nullptr) declared.palette_map_name = palette_map->shown;
  if (tiles && map != nullptr) {
    declare_map(declared, settings, verdict, map->shown);
    declare_attr_map(declared, settings, plan);
  }
  declared.frames = tiles ? verdict.frames : 0;
  declared.frame_tiles = verdict.frame_tiles;
  const MachineFormat& format = settings.background.format;
  if (writes_machine_arrays(format)) describe_machine_arrays(declared, format, std::max(declared.palettes, 1));
  declare_compressed(declared, format, verdict.compressed);
  context.carried.header_records.push_back(declared);
}

void note_shared_record(const JobRecord& record, const RecordContext& context, const RecordVerdict& verdict) {
  const RecordSettings& settings = context.settings;
  if (find_output(verdict.outputs, OutputKind::SharedTiles) == nullptr) return;
  SharedTileset* tileset = context.carried.tilesets.find(settings.background.tileset_name);
  if (tileset == nullptr) return;
  if (settings.strict && verdict.suspect) tileset->strict_removes = true;
  if (verdict.end != RecordEnd::Accepted || !verdict.converted || !has_tiles(verdict.plan.region)) return;
  if (tileset->maps++ == 0) tileset->mode_letter = record.mode_letter;
  if (!has_own_file(*tileset) && !tileset->names_taken && (names_must_be_c(settings) || settings.strict)) {
    context.carried.array_names.take(tileset->name);
    tileset->names_taken = true;
  }
}

}  // namespace tileconv
