#include "records/record_options.h"

#include "job_options.h"
#include "records/readings.h"

namespace tileconv {

std::vector<PaletteFault> read_record_palettes(const JobList& list, RecordPalettes& palettes) {
  std::vector<PaletteFault> faults;
  if (list.options.empty()) return faults;
  // Records in a row share their options: each set is looked at once.
  const RecordOptions* last = nullptr;
  for (std::size_t i = 0; i < list.records.size(); ++i) {
    const RecordOptions& options = list.options.of(i);
    if (&options == last) continue;
    last = &options;
    const RecordOption* option = find_option(options, RecordOptionKey::Palette);
    if (option == nullptr || option->value.empty() || palettes.by_path.count(option->value) != 0) continue;
    const std::string found = found_path(option->value, list.text);
    PaletteFile file;
    std::string error;
    if (!read_palette_file(found, file, error)) {
      palettes.by_path.emplace(option->value, nullptr);
      faults.push_back({option->line, option->column, error});
      continue;
    }
    palettes.files.push_back(std::move(file));
    palettes.found_paths.push_back(found);
    palettes.by_path.emplace(option->value, &palettes.files.back());
  }
  return faults;
}

namespace {

// The list was read only when every value was checked: each reads here.
void take_background_options(const RecordOptions& options, const JobListText& text,
                             BackgroundSettings& background) {
  if (const RecordOption* map = find_option(options, RecordOptionKey::Map)) {
    background.map_name = map->value;
    background.map_opened = map->value.empty() ? std::string() : found_path(map->value, text);
  }
  if (const RecordOption* tiles = find_option(options, RecordOptionKey::Tiles)) {
    tile_choice_of(tiles->value, background.tiles);
  }
  if (const RecordOption* blank = find_option(options, RecordOptionKey::Blank)) {
    background.blank_first = blank->value == "first";
  }
  if (const RecordOption* entry = find_option(options, RecordOptionKey::MapEntry)) {
    std::string error;
    parse_map_entry(entry->value, background.entry, error);
  }
  if (const RecordOption* base = find_option(options, RecordOptionKey::TileBase)) {
    parse_entry_base(base->value, background.tile_base);
  }
  if (const RecordOption* base = find_option(options, RecordOptionKey::PaletteBase)) {
    parse_entry_base(base->value, background.palette_base);
  }
  if (const RecordOption* order = find_option(options, RecordOptionKey::MapOrder)) {
    parse_map_order(order->value, background.order);
  }
}

}  // namespace

RecordSettings settings_of_record(const RecordSettings& run, const JobList& list, std::size_t index,
                                  const RecordPalettes& palettes) {
  RecordSettings settings = run;
  if (list.options.empty()) return settings;
  const RecordOptions& options = list.options.of(index);
  if (const RecordOption* style = find_option(options, RecordOptionKey::CStyle)) {
    settings.listing_style = style->value == "const" ? ListingStyle::Const : ListingStyle::Short;
  }
  if (const RecordOption* strict = find_option(options, RecordOptionKey::Strict)) {
    settings.strict = run.strict || strict->value == "yes";
  }
  if (const RecordOption* palette = find_option(options, RecordOptionKey::Palette)) {
    const auto file = palettes.by_path.find(palette->value);
    settings.palette = file == palettes.by_path.end() || file->second == nullptr ? nullptr : &file->second->palette;
  }
  take_background_options(options, list.text, settings.background);
  return settings;
}

bool take_background_option(BackgroundSettings& background, const ParsedOption& option, std::string& error) {
  constexpr const char* kBaseValues = "needs a number from 0 to 4294967295";
  std::string layout_error;
  switch (option.id) {
    case kTilesOption:
      if (tile_choice_of(option.value, background.tiles)) return true;
      error = "option '--tiles' needs every, unique, unique-h, unique-v or unique-hv";
      return false;
    case kBlankOption:
      background.blank_first = option.value == "first";
      if (option.value == "first" || option.value == "none") return true;
      error = "option '--blank' needs first or none";
      return false;
    case kMapEntryOption:
      if (parse_map_entry(option.value, background.entry, layout_error)) return true;
      error = "option '--map-entry': " + layout_error;
      return false;
    case kMapOrderOption:
      if (parse_map_order(option.value, background.order)) return true;
      error = "option '--map-order' needs rows or blocks:WxH (1 to 1024 cells each way)";
      return false;
    case kTileBaseOption:
      if (parse_entry_base(option.value, background.tile_base)) return true;
      error = std::string("option '--tile-base' ") + kBaseValues;
      return false;
    default:
      if (parse_entry_base(option.value, background.palette_base)) return true;
      error = std::string("option '--palette-base' ") + kBaseValues;
      return false;
  }
}

}  // namespace tileconv
