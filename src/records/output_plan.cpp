#include "records/output_plan.h"

#include <algorithm>

namespace tileconv {
namespace {

// Its tiles take palettes of their own: palettes=N packs them, or
// palette-banks=yes takes the artist's banks, however few it uses.
bool takes_own_palettes(const BackgroundSettings& background) {
  return several_palettes(background) || background.palette_banks;
}

// The map beside the record's tiles where it writes each tile once, or
// where its own tiles take several palettes, their palette map in the
// map's place.
void plan_map_file(const std::string& target, std::string_view opened, const BackgroundSettings& background,
                   bool several, OutputPlan& plan) {
  const std::string map_shown = fr_map_shown(target, background);
  const std::string map_opened = fr_map_opened(opened, background);
  if (background.tiles != TileChoice::Every) {
    if (background.metatiles.across > 0) {
      plan.outputs.push_back(
          {OutputKind::MetatilesFile, metatiles_shown(target, background), metatiles_opened(opened, background)});
    }
    plan.outputs.push_back({OutputKind::MapFile, map_shown, map_opened});
  } else if (several) {
    plan.outputs.push_back({OutputKind::PaletteMapFile, map_shown, map_opened});
  }
}

void plan_palettes_file(const std::string& target, std::string_view opened, const BackgroundSettings& background,
                        OutputPlan& plan) {
  plan.outputs.push_back(
      {OutputKind::PalettesFile, palettes_file_shown(target, background), palettes_file_opened(opened, background)});
}

// An FR record writes a map file beside its FR file (plan_map_file), and a
// file of its palettes where its own tiles take several. A record of a
// shared tileset of several palettes is turned away.
void plan_fr_outputs(const std::string& target, std::string_view opened, const BackgroundSettings& background,
                     OutputPlan& plan) {
  const bool shared = shares_tileset(background);
  const bool several = takes_own_palettes(background) && !shared;
  if (!shared) plan.outputs.push_back({OutputKind::FrFile, target, std::string(opened)});
  plan_map_file(target, opened, background, several, plan);
  if (several) plan_palettes_file(target, opened, background, plan);
  if (shared) plan.outputs.push_back({OutputKind::SharedTiles, background.tileset_name, background.tileset_opened});
}

// A binary record writes its tiles to its target, its map beside them
// (plan_map_file), its attribute map beside its map, and its palettes
// wherever its format writes colours, one palette too: the file is their
// only place. A record of a shared tileset writes its map and attribute
// map; the tileset's file holds the tiles and palettes.
void plan_binary_outputs(const std::string& target, std::string_view opened, const BackgroundSettings& background,
                         OutputPlan& plan) {
  plan.binary = true;
  const bool shared = shares_tileset(background);
  if (!shared) plan.outputs.push_back({OutputKind::TilesFile, target, std::string(opened)});
  plan_map_file(target, opened, background, takes_own_palettes(background) && !shared, plan);
  if (background.format.attr_entry && background.tiles != TileChoice::Every) {
    plan.outputs.push_back(
        {OutputKind::AttrMapFile, attr_map_shown(target, background), attr_map_opened(opened, background)});
  }
  if (!shared && background.format.writes_colours) plan_palettes_file(target, opened, background, plan);
  if (shared) plan.outputs.push_back({OutputKind::SharedTiles, background.tileset_name, background.tileset_opened});
}

// A listing record writes its palette and tile arrays, and after them its
// map and, in a format with an attribute entry, its attribute map; or
// where it asks for every tile and its tiles take several palettes, its
// palette map. A record of a shared tileset writes its maps alone.
void plan_listing_outputs(const std::string& target, const BackgroundSettings& background, OutputPlan& plan) {
  plan.into_listing = true;
  // A compressed array is aligned to 4 bytes, as the BIOS's calls read it.
  const int align = background.format.c_align;
  plan.c_align = compresses(background.format) ? std::max(align, 4) : align;
  const bool shared = shares_tileset(background);
  if (!shared) plan.outputs.push_back({OutputKind::TileArrays, target, {}});
  if (background.tiles != TileChoice::Every) {
    if (background.metatiles.across > 0) {
      plan.outputs.push_back({OutputKind::MetatilesArray, metatiles_array_name(target, background), {}});
    }
    plan.outputs.push_back({OutputKind::MapArray, map_array_name(target, background), {}});
    if (background.format.attr_entry) {
      plan.outputs.push_back({OutputKind::AttrMapArray, attr_map_array_name(target, background), {}});
    }
  } else if (takes_own_palettes(background)) {
    plan.outputs.push_back({OutputKind::PaletteMapArray, palette_map_name(target), {}});
  }
  if (shared) plan.outputs.push_back({OutputKind::SharedTiles, background.tileset_name, background.tileset_opened});
}

}  // namespace

OutputChoice record_kind(std::string_view opened_target, const BackgroundSettings& background) {
  if (background.format.kind != OutputChoice::ByName) return background.format.kind;
  return is_fr_target(opened_target) ? OutputChoice::Fr : OutputChoice::Listing;
}

bool kinds_by_key_possible(const BackgroundSettings& run, const JobList& list) {
  return run.format.kind != OutputChoice::ByName || !list.options.empty();
}

OutputPlan plan_outputs(const std::string& target, std::string_view opened_target,
                        const BackgroundSettings& background) {
  OutputPlan plan;
  switch (record_kind(opened_target, background)) {
    case OutputChoice::Fr: plan_fr_outputs(target, opened_target, background, plan); break;
    case OutputChoice::Binary: plan_binary_outputs(target, opened_target, background, plan); break;
    default: plan_listing_outputs(target, background, plan); break;
  }
  return plan;
}

bool is_record_file(OutputKind kind) { return sink_kind_of(kind) != SinkKind::ListingArrays && kind != OutputKind::SharedTiles; }

SinkKind sink_kind_of(OutputKind kind) {
  switch (kind) {
    case OutputKind::TileArrays:
    case OutputKind::MapArray:
    case OutputKind::MetatilesArray:
    case OutputKind::PaletteMapArray:
    case OutputKind::AttrMapArray: return SinkKind::ListingArrays;
    case OutputKind::TilesFile: return SinkKind::TilesFile;
    case OutputKind::AttrMapFile: return SinkKind::AttrMapFile;
    case OutputKind::FrFile: return SinkKind::FrFile;
    case OutputKind::MapFile:
    case OutputKind::MetatilesFile: return SinkKind::MapFile;
    case OutputKind::PaletteMapFile: return SinkKind::PaletteMapFile;
    case OutputKind::PalettesFile: return SinkKind::PalettesFile;
    case OutputKind::SharedTiles: return SinkKind::None;
  }
  return SinkKind::None;
}

std::int64_t most_tiles_of(OutputKind kind) { return kind == OutputKind::FrFile ? kFrTilesetMostTiles : INT64_MAX; }

std::int64_t max_output_size(const OutputPlan& plan) {
  return plan.into_listing || plan.binary ? kNoOutputLimit : kMaxFrOutputSize;
}

const PlannedOutput* find_output(const OutputPlan& plan, OutputKind kind) {
  for (const PlannedOutput& output : plan.outputs) {
    if (output.kind == kind) return &output;
  }
  return nullptr;
}

std::vector<std::string> record_file_paths(const OutputPlan& plan) {
  std::vector<std::string> paths;
  for (const PlannedOutput& output : plan.outputs) {
    if (is_record_file(output.kind)) paths.push_back(output.opened);
  }
  return paths;
}

std::vector<std::string> companion_paths(const OutputPlan& plan) {
  std::vector<std::string> paths;
  for (const PlannedOutput& output : plan.outputs) {
    if (is_record_file(output.kind) && output.kind != OutputKind::FrFile) paths.push_back(output.opened);
  }
  return paths;
}

bool uses_listing(const OutputPlan& plan) {
  const PlannedOutput* shared = find_output(plan, OutputKind::SharedTiles);
  return plan.into_listing || (shared != nullptr && !plan.binary && !is_fr_target(shared->shown));
}

std::string map_array_name(const std::string& target, const BackgroundSettings& background) {
  return background.map_name.empty() ? "map_" + target : background.map_name;
}

std::string fr_map_shown(const std::string& target, const BackgroundSettings& background) {
  return background.map_name.empty() ? fr_map_path(target) : background.map_name;
}

std::string fr_map_opened(std::string_view opened_target, const BackgroundSettings& background) {
  return background.map_opened.empty() ? fr_map_path(opened_target) : background.map_opened;
}

std::string palette_map_name(const std::string& target) { return "pal_map_" + target; }

std::string palettes_file_shown(const std::string& target, const BackgroundSettings& background) {
  return background.format.palettes_out.empty() ? fr_palettes_path(target) : background.format.palettes_out;
}

std::string palettes_file_opened(std::string_view opened_target, const BackgroundSettings& background) {
  const MachineFormat& format = background.format;
  return format.palettes_out_opened.empty() ? fr_palettes_path(opened_target) : format.palettes_out_opened;
}

std::string attr_map_array_name(const std::string& target, const BackgroundSettings& background) {
  return background.format.attr_map.empty() ? "attr_" + target : background.format.attr_map;
}

std::string attr_map_shown(const std::string& target, const BackgroundSettings& background) {
  return background.format.attr_map.empty() ? target + std::string(kAttrMapSuffix) : background.format.attr_map;
}

std::string attr_map_opened(std::string_view opened_target, const BackgroundSettings& background) {
  const MachineFormat& format = background.format;
  return format.attr_map_opened.empty() ? std::string(opened_target) + std::string(kAttrMapSuffix)
                                        : format.attr_map_opened;
}

std::string metatiles_array_name(const std::string& target, const BackgroundSettings& background) {
  return background.meta_name.empty() ? "metatiles_" + target : background.meta_name;
}

std::string metatiles_shown(const std::string& target, const BackgroundSettings& background) {
  return background.meta_name.empty() ? target + std::string(kMetatilesSuffix) : background.meta_name;
}

std::string metatiles_opened(std::string_view opened_target, const BackgroundSettings& background) {
  return background.meta_opened.empty() ? std::string(opened_target) + std::string(kMetatilesSuffix)
                                        : background.meta_opened;
}

}  // namespace tileconv
